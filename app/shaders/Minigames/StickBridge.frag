#version 300 es
// The stick-bridge game's bridge: wood with a dark joint every unit of its length. The texture
// coordinate u runs 0..1 along the bridge and _Scale is the bridge's length, so the joints keep
// their spacing however far the bridge is stretched; _Color tints it (red on a failed landing).
precision mediump float;
uniform vec4 _Color;
uniform float _Scale;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

void main() {
    float along = fract(v_uv.x * _Scale * 2.0);
    float joint = step(0.92, along);
    float edge = smoothstep(0.0, 0.2, v_uv.y) * smoothstep(1.0, 0.8, v_uv.y);
    vec3 wood = mix(vec3(0.42, 0.26, 0.13), vec3(0.72, 0.5, 0.28), edge);
    wood = mix(wood, vec3(0.3, 0.18, 0.09), joint);
    fragColor = vec4(wood, 1.0) * v_color * _Color;
}

#version 300 es
// Sprite masks: the sprite's shape where its alpha passes the cutoff (only the stencil is
// written).
precision mediump float;
uniform sampler2D _MainTex;
uniform float _Cutoff;
in vec2 v_uv;
out vec4 fragColor;

void main() {
    vec4 c = texture(_MainTex, v_uv);
    if (c.a <= _Cutoff) discard;
    fragColor = c;
}

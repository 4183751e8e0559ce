#version 300 es
// The tutorial overlay: the image everywhere but a rectangular hole. _Hollow is the hole's
// centre (x, y) and half size (z, w) as fractions of the viewport (0..1 from the bottom-left);
// its edge fades over _Softness of the viewport.
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _Hollow;
uniform vec4 _Viewport;
uniform float _Softness;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color * _Color;
    vec2 p = (gl_FragCoord.xy - _Viewport.xy) / _Viewport.zw;
    vec2 q = abs(p - _Hollow.xy) - abs(_Hollow.zw);
    float outside = max(q.x, q.y);  // > 0 outside the hole
    c.a *= _Softness > 0.0 ? smoothstep(0.0, _Softness, outside) : step(0.0, outside);
    fragColor = c;
}

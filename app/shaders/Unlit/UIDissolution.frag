#version 300 es
// An image dissolving away as _Progress goes from 0 (whole) to 1 (gone). Each pixel goes
// when _Progress passes its value in _DissolveTex (red; tiled and offset by _DissolveTex_ST
// over the image's sprite, _UvRect); a direction (_DissolveDirX, _DissolveDirY) makes the
// dissolve travel that way across the image. Within _DisRimWidth of going, a pixel shows
// _DisRimColor. The image is tinted by _Color and the vertex colour.
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _DissolveTex;
uniform vec4 _UvRect;
uniform vec4 _DissolveTex_ST;
uniform vec4 _Color;
uniform vec4 _DisRimColor;
uniform float _DissolveDirX;
uniform float _DissolveDirY;
uniform float _DisRimWidth;
uniform float _Progress;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color * _Color;
    vec2 local = (v_uv - _UvRect.xy) / max(_UvRect.zw - _UvRect.xy, vec2(1e-5));
    float value = texture(_DissolveTex, fract(local * _DissolveTex_ST.xy + _DissolveTex_ST.zw)).r;
    vec2 direction = vec2(_DissolveDirX, _DissolveDirY);
    if (dot(direction, direction) > 0.0) {
        vec2 d = normalize(direction);
        // 0 at the side the dissolve starts from, 1 at the side it ends on.
        float sweep = dot(local - 0.5, d) / (abs(d.x) + abs(d.y)) + 0.5;
        value = mix(value, sweep, 0.7 * min(length(direction), 1.0));
    }
    float rim = max(_DisRimWidth, 0.0);
    float threshold = clamp(_Progress, 0.0, 1.0) * (1.0 + rim + 0.001);
    if (value < threshold - rim) discard;
    if (value < threshold) c.rgb = _DisRimColor.rgb;
    fragColor = c;
}

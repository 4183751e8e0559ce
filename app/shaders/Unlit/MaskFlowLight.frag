#version 300 es
// A band of light flowing across an image. _LightTex slides over the image's sprite (_UvRect:
// u min, v min, u max, v max of the sprite in its atlas): on each axis with a non-zero
// _Speed a pass takes _Speed seconds, from just before the image to just past it, followed by
// _Interval seconds of rest; with _IsBackAndForth every other pass runs backwards. The light
// shows only where the image and _Mask (alpha) do. The light's shape is the light texture's
// alpha (_IsAlphaLightTex 1) or its brightness; it is drawn alone (_IsOnlyFlowLight 1) or
// over the image, and tinted by the vertex colour when _UseVertexColor is 1.
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _LightTex;
uniform sampler2D _Mask;
uniform vec4 _UvRect;
uniform vec4 _LightColor;
uniform vec4 _Speed;
uniform vec4 _Time;
uniform float _Interval;
uniform float _IsBackAndForth;
uniform float _IsOnlyFlowLight;
uniform float _IsAlphaLightTex;
uniform float _UseVertexColor;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

// The band's offset on one axis: -1 (before the image) to 1 (past it) during a pass, out of
// sight while resting, 0 when the axis does not flow.
float bandOffset(float passSeconds) {
    if (passSeconds <= 0.0) return 0.0;
    float cycle = passSeconds + max(_Interval, 0.0);
    float t = mod(_Time.y, cycle);
    if (t > passSeconds) return 2.0;
    float phase = t / passSeconds;
    if (_IsBackAndForth > 0.5 && mod(floor(_Time.y / cycle), 2.0) > 0.5) phase = 1.0 - phase;
    return mix(-1.0, 1.0, phase);
}

void main() {
    vec4 image = texture(_MainTex, v_uv);
    vec2 local = (v_uv - _UvRect.xy) / max(_UvRect.zw - _UvRect.xy, vec2(1e-5));
    vec2 lightUv = local - vec2(bandOffset(_Speed.x), bandOffset(_Speed.y));
    vec4 light = vec4(0.0);
    if (all(greaterThanEqual(lightUv, vec2(0.0))) && all(lessThanEqual(lightUv, vec2(1.0))))
        light = texture(_LightTex, lightUv);
    bool alphaShape = _IsAlphaLightTex > 0.5;
    float strength = alphaShape ? light.a : max(light.r, max(light.g, light.b)) * light.a;
    strength *= _LightColor.a * texture(_Mask, local).a * image.a;
    vec3 lightRgb = (alphaShape ? vec3(1.0) : light.rgb) * _LightColor.rgb;
    vec4 c = _IsOnlyFlowLight > 0.5 ? vec4(lightRgb, strength)
                                    : vec4(image.rgb + lightRgb * strength, image.a);
    fragColor = _UseVertexColor > 0.5 ? c * v_color : c;
}

#version 300 es
// A texture flowing over an image. _EffectTex is tiled _EffectScale times over the image's
// sprite (_UvRect) and scrolls by _Speed per second; _DistortTex (tiled and scrolled by
// _DistortParams: scale x, y, speed x, y) bends it by up to _DistortStrength, and _Noise
// (red, raised to _NoiseAdjust) thins it out. _EffectColor tints it (grey is neutral),
// _Brightness scales it, and it shows only where the image and _Mask (alpha) do. Its shape
// is the effect texture's alpha (_IsAlphaTex 1) or its brightness; it is drawn alone
// (_IsOnlyEffTex 1) or over the image, tinted by the vertex colour when _UseVertexColor is 1.
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _EffectTex;
uniform sampler2D _Mask;
uniform sampler2D _Noise;
uniform sampler2D _DistortTex;
uniform vec4 _UvRect;
uniform vec4 _EffectScale;
uniform vec4 _Speed;
uniform vec4 _EffectColor;
uniform vec4 _DistortParams;
uniform vec4 _Time;
uniform float _Brightness;
uniform float _NoiseAdjust;
uniform float _DistortStrength;
uniform float _IsOnlyEffTex;
uniform float _IsAlphaTex;
uniform float _UseVertexColor;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

void main() {
    vec4 image = texture(_MainTex, v_uv);
    vec2 local = (v_uv - _UvRect.xy) / max(_UvRect.zw - _UvRect.xy, vec2(1e-5));
    vec2 distortUv = fract(local * _DistortParams.xy + _DistortParams.zw * _Time.y);
    vec2 distortion = (texture(_DistortTex, distortUv).rg - 0.5) * 2.0 * _DistortStrength;
    vec2 effectUv = fract(local * _EffectScale.xy + _Speed.xy * _Time.y + distortion);
    vec4 effect = texture(_EffectTex, effectUv);
    float noise = max(texture(_Noise, local).r, 1e-4);
    bool alphaShape = _IsAlphaTex > 0.5;
    float shape = alphaShape ? effect.a : max(effect.r, max(effect.g, effect.b)) * effect.a;
    shape *= pow(noise, max(_NoiseAdjust, 0.0)) * texture(_Mask, local).a * image.a *
             _EffectColor.a;
    vec3 rgb = (alphaShape ? vec3(1.0) : effect.rgb) * _EffectColor.rgb * 2.0 * _Brightness;
    vec4 c = _IsOnlyEffTex > 0.5 ? vec4(rgb, clamp(shape, 0.0, 1.0))
                                 : vec4(image.rgb + rgb * shape, image.a);
    fragColor = _UseVertexColor > 0.5 ? c * v_color : c;
}

#version 300 es
// A light running around an image's border, _Speed laps a second counter-clockwise from the
// bottom-left corner, fading out over a tail of _TailLength of the border and inwards over
// _BorderWidth of the image. _LightTex gives the light's profile (across the tail, and from
// the edge inwards), as alpha (_IsAlphaLightTex 1) or brightness; _LightColor tints it and it
// shows only where the image and _Mask (alpha) do. It is drawn alone (_IsOnlyFlowLight 1) or
// over the image, tinted by the vertex colour when _UseVertexColor is 1.
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _LightTex;
uniform sampler2D _Mask;
uniform vec4 _LightColor;
uniform vec4 _Time;
uniform float _Speed;
uniform float _BorderWidth;
uniform float _TailLength;
uniform float _IsOnlyFlowLight;
uniform float _IsAlphaLightTex;
uniform float _UseVertexColor;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

void main() {
    vec4 image = texture(_MainTex, v_uv);
    vec2 p = clamp(v_uv, 0.0, 1.0);
    float edge = min(min(p.x, 1.0 - p.x), min(p.y, 1.0 - p.y));
    // Position along the border, 0..1 counter-clockwise from the bottom-left corner.
    float along;
    if (edge == p.y)
        along = p.x * 0.25;
    else if (edge == 1.0 - p.x)
        along = 0.25 + p.y * 0.25;
    else if (edge == 1.0 - p.y)
        along = 0.5 + (1.0 - p.x) * 0.25;
    else
        along = 0.75 + (1.0 - p.y) * 0.25;
    float behind = fract(fract(_Time.y * _Speed) - along);  // of the border, behind the head
    float tailLength = max(_TailLength, 1e-4);
    float borderWidth = max(_BorderWidth, 1e-4);
    vec4 light = vec4(0.0);
    if (behind < tailLength && edge < borderWidth)
        light = texture(_LightTex, vec2(behind / tailLength, edge / borderWidth));
    float fade = (1.0 - behind / tailLength) * (1.0 - edge / borderWidth);
    bool alphaShape = _IsAlphaLightTex > 0.5;
    float strength = (alphaShape ? light.a : max(light.r, max(light.g, light.b)) * light.a) *
                     clamp(fade, 0.0, 1.0) * _LightColor.a * texture(_Mask, p).a * image.a;
    vec3 lightRgb = (alphaShape ? vec3(1.0) : light.rgb) * _LightColor.rgb;
    vec4 c = _IsOnlyFlowLight > 0.5 ? vec4(lightRgb, strength)
                                    : vec4(image.rgb + lightRgb * strength, image.a);
    fragColor = _UseVertexColor > 0.5 ? c * v_color : c;
}

#pragma once
// Shaders and materials.
//
// Shaders are files of the app, found by name under one directory: "Unlit/UIFlowTex" is
// Unlit/UIFlowTex.frag (GLSL ES 3.00), with Unlit/UIFlowTex.vert beside it or, when there is
// none, Default.vert at the top of the directory, and the optional Unlit/UIFlowTex.json with
// the defaults of its properties ({"_Speed": [0, 0, 0, 0], "_Mask": "white", "_Interval": 0}:
// numbers, 4-element arrays, or "white", "black", "grey" or "clear" for textures). The device
// compiles a shader on first use.
//
// What every shader receives: attributes a_position (vec3), a_uv (vec2) and a_color (vec4) at
// locations 0, 1 and 2; uniforms _MatrixVP (world to clip), _Time (engine seconds t as
// (t / 20, t, 2t, 3t)), _Viewport (x, y, width, height of the viewport in target pixels) and
// _MainTex (the draw's texture); and each material property as the uniform of that name.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/math.h"
#include "engine/render/render.h"

namespace tavrin {

using MaterialValue = std::variant<float, Vector4, std::shared_ptr<Texture>>;
using MaterialProperties = std::map<std::string, MaterialValue, std::less<>>;

class Shader {
public:
    // Where shader files are found. Shaders found before a change keep their sources.
    static void setDirectory(std::filesystem::path directory);
    static const std::filesystem::path& directory();
    // The shader of that name (one object per name), or nullptr when its files are missing.
    // Throws RenderError when its defaults file is malformed.
    static std::shared_ptr<Shader> find(std::string_view name);

    const std::string& name() const { return name_; }
    const std::string& vertexSource() const { return vertexSource_; }
    const std::string& fragmentSource() const { return fragmentSource_; }
    const MaterialProperties& defaults() const { return defaults_; }

    // Whether the current graphics device can draw with it: it compiles and links there. A
    // shader that does not is logged once as an error naming it, with the compiler's log.
    bool isSupported() const;

    // For the graphics device (see Texture::deviceObject).
    DeviceObject* deviceObject() const { return deviceObject_.get(); }
    void setDeviceObject(std::unique_ptr<DeviceObject> object) const {
        deviceObject_ = std::move(object);
    }

private:
    Shader() = default;
    std::string name_, vertexSource_, fragmentSource_;
    MaterialProperties defaults_;
    mutable std::unique_ptr<DeviceObject> deviceObject_;
};

// Blend factors by the engine's codes, as materials give them in "_SrcBlend"/"_DstBlend".
enum class BlendFactor {
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
};

// A shader with values for its properties.
class Material {
public:
    // Throws RenderError without a shader.
    explicit Material(std::shared_ptr<Shader> shader);
    // The default material of sprites, meshes and UI: texture times vertex colour.
    static const std::shared_ptr<Material>& defaultMaterial();

    std::string name;
    const std::shared_ptr<Shader>& shader() const { return shader_; }

    void setFloat(const std::string& property, float value) { properties_[property] = value; }
    void setVector(const std::string& property, Vector4 value) { properties_[property] = value; }
    void setColor(const std::string& property, Color c) {
        setVector(property, {c.r, c.g, c.b, c.a});
    }
    void setTexture(const std::string& property, std::shared_ptr<Texture> texture) {
        properties_[property] = std::move(texture);
    }
    // The value set here, else the shader's default, else zero (or no texture).
    float getFloat(std::string_view property) const;
    Vector4 getVector(std::string_view property) const;
    Color getColor(std::string_view property) const;
    std::shared_ptr<Texture> getTexture(std::string_view property) const;
    bool hasProperty(std::string_view property) const;
    const MaterialProperties& properties() const { return properties_; }

    // "_SrcBlend" and "_DstBlend" (SrcAlpha and OneMinusSrcAlpha when unset, or when not a
    // known code).
    BlendFactor srcBlend() const;
    BlendFactor dstBlend() const;

private:
    const MaterialValue* find(std::string_view property) const;
    std::shared_ptr<Shader> shader_;
    MaterialProperties properties_;
};

// The shared 1 x 1 textures that texture defaults name: "white", "black", "grey" (128) and
// "clear" (transparent black); nullptr
// for any other name.
std::shared_ptr<Texture> builtinTexture(std::string_view name);

}  // namespace tavrin

/*
 * Reads shaders as text files beneath one directory and answers property lookups for the materials
 * built on them. The directory and the cache of found shaders are shared state, and changing the
 * directory empties the cache. Until a directory is set, finding a shader yields null. A shader's
 * optional JSON file supplies default values. Each typed getter of a material goes through one
 * lookup that tries the material's own values first and those defaults second, and the blend
 * settings are read through the same getters.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/render/renderer.h"

namespace tavrin {

namespace {

std::filesystem::path& shaderDirectory() {
    static std::filesystem::path directory;
    return directory;
}

// The transparent std::less<> lets find() look up a string_view without building a string first.
std::map<std::string, std::shared_ptr<Shader>, std::less<>>& foundShaders() {
    static std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
    return shaders;
}

// Names are relative paths of plain parts: no way out of the shader directory.
bool isShaderName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    std::size_t start = 0;
    // With no slash left, end is clamped to the size and start moves one past it, which ends the
    // loop. "Sprites/Default" gives the parts 0 to 7 and 8 to 15, then start is 16.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        // isalnum is undefined for negative values, hence the cast for chars above 127.
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' ||
                  c == '.'))
                return false;
        start = end + 1;
    }
    return true;
}

// Nothing comes back only when the file can't be opened; an empty file gives an empty string.
std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

MaterialProperties parseDefaults(const std::string& shaderName, const std::string& text) {
    const auto fail = [&](const std::string& why) {
        return RenderError("shader " + shaderName + " defaults: " + why);
    };
    // With exceptions turned off, malformed text parses to a discarded value, so it fails the
    // object test below like any other non-object.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) throw fail("expected a JSON object");
    MaterialProperties defaults;
    for (const auto& [property, value] : j.items()) {
        if (value.is_number()) {
            defaults[property] = value.get<float>();
        } else if (value.is_array() && value.size() == 4 &&
                   std::all_of(value.begin(), value.end(), [](auto& v) { return v.is_number(); })) {
            defaults[property] = Vector4{value[0].get<float>(), value[1].get<float>(),
                                         value[2].get<float>(), value[3].get<float>()};
        } else if (value.is_string() && builtinTexture(value.get<std::string>())) {
            defaults[property] = builtinTexture(value.get<std::string>());
        } else {
            throw fail(property +
                       " is neither a number, 4 numbers nor a texture name: " + value.dump());
        }
    }
    return defaults;
}

BlendFactor blendFactor(const Material& material, std::string_view property, BlendFactor fallback) {
    // A missing property must be caught here, because getFloat would return 0 for it and 0 is an
    // accepted code.
    if (!material.hasProperty(property)) return fallback;
    const float code = material.getFloat(property);
    // Only whole codes from 0 to 10 pass: 5 is used, while 5.5 truncates to 5, differs and gives
    // the fallback.
    if (code < 0 || code > 10 || code != static_cast<float>(static_cast<int>(code)))
        return fallback;
    return static_cast<BlendFactor>(static_cast<int>(code));
}

}  // namespace

void Shader::setDirectory(std::filesystem::path directory) {
    shaderDirectory() = std::move(directory);
    // Cached shaders came from the old directory. Those still held elsewhere live on through their
    // shared pointers.
    foundShaders().clear();
}

const std::filesystem::path& Shader::directory() {
    return shaderDirectory();
}

std::shared_ptr<Shader> Shader::find(std::string_view name) {
    auto& shaders = foundShaders();
    // Only names that passed the check below are ever stored, so a hit needs no check.
    if (auto it = shaders.find(name); it != shaders.end()) return it->second;
    if (!isShaderName(name) || shaderDirectory().empty()) return nullptr;
    // The extensions are appended to the string, since a name may itself contain a dot that
    // replacing the extension would cut at.
    const std::filesystem::path base = shaderDirectory() / std::string(name);
    auto fragment = readText(base.string() + ".frag");
    if (!fragment) return nullptr;
    auto vertex = readText(base.string() + ".vert");
    // The fallback vertex shader sits at the top of the shader directory, not beside the fragment
    // file.
    if (!vertex) vertex = readText(shaderDirectory() / "Default.vert");
    if (!vertex) return nullptr;
    std::shared_ptr<Shader> shader(new Shader());
    shader->name_ = std::string(name);
    shader->vertexSource_ = std::move(*vertex);
    shader->fragmentSource_ = std::move(*fragment);
    if (auto defaults = readText(base.string() + ".json"))
        shader->defaults_ = parseDefaults(shader->name_, *defaults);
    // Stored last, so a shader whose defaults throw is not cached, and the next call reads its
    // files again.
    shaders.emplace(shader->name_, shader);
    return shader;
}

bool Shader::isSupported() const {
    return GraphicsDevice::current().supports(*this);
}

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
    // The lookups dereference shader_ unchecked and rely on this.
    if (!shader_) throw RenderError("a material needs a shader");
    name = shader_->name();
}

const std::shared_ptr<Material>& Material::defaultMaterial() {
    static std::shared_ptr<Material> material;
    static std::filesystem::path foundIn;
    // Rebuilt after a change of directory. The returned reference is to the static itself, so a
    // caller who wants to keep the present material must copy the pointer.
    if (!material || foundIn != Shader::directory()) {
        auto shader = Shader::find("Sprites/Default");
        if (!shader)
            throw RenderError("the default shader Sprites/Default is not in " +
                              Shader::directory().string());
        material = std::make_shared<Material>(std::move(shader));
        foundIn = Shader::directory();
    }
    return material;
}

// The material's own value hides the shader's default even when their types differ. The result
// points at the stored value and is null when neither has the property.
const MaterialValue* Material::find(std::string_view property) const {
    if (auto it = properties_.find(property); it != properties_.end()) return &it->second;
    const auto& defaults = shader_->defaults();
    if (auto it = defaults.find(property); it != defaults.end()) return &it->second;
    return nullptr;
}

float Material::getFloat(std::string_view property) const {
    const MaterialValue* value = find(property);
    if (!value) return 0;
    if (const float* f = std::get_if<float>(value)) return *f;
    if (const Vector4* v = std::get_if<Vector4>(value)) return v->x;
    return 0;
}

Vector4 Material::getVector(std::string_view property) const {
    const MaterialValue* value = find(property);
    if (!value) return {};
    if (const Vector4* v = std::get_if<Vector4>(value)) return *v;
    // A lone number fills only the first component, so getColor on 0.5 gives 0.5, 0, 0 with alpha
    // 0.
    if (const float* f = std::get_if<float>(value)) return {*f, 0, 0, 0};
    return {};
}

Color Material::getColor(std::string_view property) const {
    const Vector4 v = getVector(property);
    return {v.x, v.y, v.z, v.w};
}

std::shared_ptr<Texture> Material::getTexture(std::string_view property) const {
    const MaterialValue* value = find(property);
    if (!value) return nullptr;
    if (const auto* t = std::get_if<std::shared_ptr<Texture>>(value)) return *t;
    return nullptr;
}

// True for shader defaults as well as values set on the material.
bool Material::hasProperty(std::string_view property) const {
    return find(property) != nullptr;
}

BlendFactor Material::srcBlend() const {
    return blendFactor(*this, "_SrcBlend", BlendFactor::SrcAlpha);
}

// With both fallbacks, a source alpha of 0.25 mixes a quarter of the new colour with three
// quarters of the old.
BlendFactor Material::dstBlend() const {
    return blendFactor(*this, "_DstBlend", BlendFactor::OneMinusSrcAlpha);
}

std::shared_ptr<Texture> builtinTexture(std::string_view name) {
    auto make = [](const char* textureName, std::uint8_t grey, std::uint8_t alpha) {
        return Texture::fromPixels(textureName, 1, 1, {grey, grey, grey, alpha});
    };
    // The first call makes all four textures whatever name it asks for; later calls share them.
    static const std::shared_ptr<Texture> white = make("white", 255, 255);
    static const std::shared_ptr<Texture> black = make("black", 0, 255);
    static const std::shared_ptr<Texture> clear = make("clear", 0, 0);
    static const std::shared_ptr<Texture> grey = make("grey", 128, 255);
    if (name == "white") return white;
    if (name == "grey") return grey;
    if (name == "black") return black;
    if (name == "clear") return clear;
    return nullptr;
}

}  // namespace tavrin

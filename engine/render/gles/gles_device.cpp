/*
 * Draws render passes with OpenGL ES 3, into a window's framebuffer or into offscreen textures
 * when headless. A pass picks its framebuffer, clears its viewport, uploads its triangles and
 * draws its batches, changing program, material and texture only where they differ from the batch
 * before. GL copies of textures, render targets and shaders are made on first use and kept on the
 * engine objects themselves, tied to their device by a shared life token. Multisampled targets are
 * resolved late, when something samples or reads them, so each path that writes to one has to mark
 * it.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/log/log.h"
#include "engine/render/gles/gles.h"
#include "engine/render/gles/internal/gl_enums.h"
#include "engine/render/material.h"

namespace tavrin::gles {

namespace {

// Position takes 12 bytes, uv 8 and colour 4, which makes 24 without padding.
static_assert(sizeof(Vertex) == 24, "vertex layout as the attributes describe it");

// Shared by a device and every object it made: once the device closes, the objects it left
// in textures and shaders know their GL names died with its context.
struct Life {
    bool alive = true;
};

class GlObject : public DeviceObject {
public:
    explicit GlObject(std::shared_ptr<Life> life) : life_(std::move(life)) {}
    // Compares the token's identity, not its content, so an object left by an earlier device
    // counts as missing and is made anew.
    bool ownedBy(const std::shared_ptr<Life>& life) const { return life_ == life; }

protected:
    bool contextAlive() const { return life_->alive; }

private:
    std::shared_ptr<Life> life_;
};

class GlTexture final : public GlObject {
public:
    using GlObject::GlObject;
    ~GlTexture() override {
        // Names belong to a context. Once that is gone the same number may stand for another
        // context's texture, which this delete would destroy.
        if (contextAlive()) glDeleteTextures(1, &name);
    }
    GLuint name = 0;
    std::uint64_t revision = 0;
    TextureWrap wrap = TextureWrap::Clamp;
    TextureFilter filter = TextureFilter::Bilinear;
};

// A render texture: a sampled colour texture with depth and stencil, and, when multisampled,
// the multisampled buffers it is drawn into and resolved from.
class GlTarget final : public GlObject {
public:
    using GlObject::GlObject;
    ~GlTarget() override {
        if (!contextAlive()) return;
        // Deleting the name 0 is ignored by GL, so the multisample names need no test when the
        // target has none.
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteFramebuffers(1, &multisampleFramebuffer);
        glDeleteRenderbuffers(1, &multisampleColor);
        glDeleteRenderbuffers(1, &depthStencil);
        glDeleteTextures(1, &color);
    }
    GLuint color = 0, framebuffer = 0, depthStencil = 0;
    GLuint multisampleFramebuffer = 0, multisampleColor = 0;
    // Set when the multisampled buffers are written, cleared by resolve(). While it is set,
    // `color` is out of date.
    bool needsResolve = false;
    GLuint drawFramebuffer() const {
        return multisampleFramebuffer ? multisampleFramebuffer : framebuffer;
    }
};

struct Uniform {
    std::string name;
    GLint location;
    GLenum type;
    GLint unit;  // texture unit, for samplers
};

class GlProgram final : public GlObject {
public:
    using GlObject::GlObject;
    ~GlProgram() override {
        if (contextAlive()) glDeleteProgram(program);
    }
    GLuint program = 0;
    // Remembers a shader that did not build, so that it is reported once and its batches are
    // skipped without compiling again.
    bool failed = false;
    std::vector<Uniform> uniforms;  // besides the built-in ones
    // A location of -1 means that the shader does not use the uniform; GL ignores values set at
    // -1, so setting these needs no test.
    GLint matrix = -1, time = -1, viewport = -1, mainTexture = -1, mainUnit = 0;
};

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the closing zero and may be 0, so at least one byte is kept to
    // make the string below valid. The resize then drops the zero.
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Swaps rows from the outside in, in place, for four bytes per pixel. With height 5, rows 0 and 4
// and rows 1 and 3 change places and row 2 stays.
void flipRows(std::vector<std::uint8_t>& pixels, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> swap(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = pixels.data() + row * static_cast<std::size_t>(y);
        std::uint8_t* b = pixels.data() + row * static_cast<std::size_t>(height - 1 - y);
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
}

std::uint8_t toByte(float v) {
    // A half float target can hold values outside 0..1, which would wrap in a byte: 2.5 is clamped
    // and becomes 255.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

class GlesDevice final : public GraphicsDevice {
public:
    // `context` null: headless, with `display` and `eglContext` current.
    GlesDevice(std::unique_ptr<Context> context, EGLDisplay display, EGLContext eglContext)
        : context_(std::move(context)), display_(display), eglContext_(eglContext) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        description_ = std::string(version ? version : "OpenGL ES") + ", " +
                       (renderer ? renderer : "unknown renderer");
        glGenVertexArrays(1, &vertexArray_);
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indexBuffer_);
        // The vertex array records the index buffer binding and the attribute layout, so it must
        // be bound before both. Each attribute also captures the vertex buffer bound when its
        // pointer is set, which is why that buffer is bound first too.
        glBindVertexArray(vertexArray_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, position)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        // GL_TRUE scales the bytes 0..255 to 0..1 for the shader.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, color)));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        makeCurrent();
    }

    ~GlesDevice() override {
        stopBeingCurrent();
        // Order matters here: the screen texture and the buffers are freed while the context still
        // works, then the token is marked dead so that objects living on skip their GL deletes,
        // and last the context goes.
        screen_.reset();
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteBuffers(1, &indexBuffer_);
        glDeleteVertexArrays(1, &vertexArray_);
        life_->alive = false;
        context_.reset();
        // The display itself stays initialised for the process: opening it again is then
        // cheap, and Mesa's driver is not loaded anew for every device.
        if (display_ != EGL_NO_DISPLAY) {
            // A context that is still current is not destroyed until it is released, so it is
            // released first.
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, eglContext_);
        }
    }

    std::string description() const override { return description_; }
    bool drawsPixels() const override { return true; }
    int screenWidth() const override { return context_ ? context_->width() : Screen::width(); }
    int screenHeight() const override { return context_ ? context_->height() : Screen::height(); }

    void draw(const RenderPass& pass) override {
        RenderTexture* target = pass.target ? pass.target : screenTexture();
        // Making the GL target may bind other framebuffers, so it comes before the bind below. A
        // null target means a window, whose framebuffer is 0.
        GlTarget* gl = target ? &targetOf(*target) : nullptr;
        // Kept in a member because resolving or creating another target in mid-pass binds other
        // framebuffers and has to return to this one.
        passFramebuffer_ = gl ? gl->drawFramebuffer() : 0;
        glBindFramebuffer(GL_FRAMEBUFFER, passFramebuffer_);
        const GLint vx = static_cast<GLint>(std::lround(pass.viewport.x));
        const GLint vy = static_cast<GLint>(std::lround(pass.viewport.y));
        const GLsizei vw = static_cast<GLsizei>(std::lround(pass.viewport.width));
        const GLsizei vh = static_cast<GLsizei>(std::lround(pass.viewport.height));
        // An empty viewport draws nothing and clears nothing.
        if (vw <= 0 || vh <= 0) return;
        glViewport(vx, vy, vw, vh);
        clear(pass, vx, vy, vw, vh, target ? target->width() : screenWidth(),
              target ? target->height() : screenHeight());

        if (!pass.batches.empty()) {
            glBindVertexArray(vertexArray_);
            // The vertex buffer binding is not part of the vertex array, so it is bound again for
            // the upload; the index buffer comes back with the array.
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pass.vertices.size_bytes()),
                         pass.vertices.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(pass.indices.size_bytes()), pass.indices.data(),
                         GL_STREAM_DRAW);
            // What the last drawn batch used. Null forces the first batch to set everything.
            const GlProgram* program = nullptr;
            const Material* material = nullptr;
            const Texture* texture = nullptr;
            for (const DrawBatch& batch : pass.batches) {
                const Material& m =
                    batch.state.material ? *batch.state.material : *Material::defaultMaterial();
                GlProgram& p = programOf(*m.shader());
                // The remembered state is left alone, so the next good batch can still reuse it.
                if (p.failed) continue;
                // Building a program in programOf() may make it GL's current one, but a newly
                // built program differs from the remembered one and so is put in use here.
                if (&p != program) {
                    glUseProgram(p.program);
                    glUniformMatrix4fv(p.matrix, 1, GL_FALSE, &pass.viewProjection.m[0][0]);
                    // At 10 seconds the shader gets 0.5, 10, 20 and 30.
                    glUniform4f(p.time, pass.time / 20, pass.time, pass.time * 2, pass.time * 3);
                    glUniform4f(p.viewport, static_cast<float>(vx), static_cast<float>(vy),
                                static_cast<float>(vw), static_cast<float>(vh));
                    program = &p;
                    // Uniform values belong to a program and its _MainTex may sit on another unit,
                    // so material and texture must be set again.
                    material = nullptr;
                    texture = nullptr;
                }
                if (&m != material) {
                    applyMaterial(p, m);
                    material = &m;
                    texture = nullptr;
                }
                const Texture* main = batch.state.texture;
                // Holds the material's texture for the rest of this batch, since `main` is a plain
                // pointer into it.
                std::shared_ptr<Texture> fromMaterial;
                // The batch's own texture comes first, then the material's _MainTex, then plain
                // white, which leaves the vertex colour unchanged when a shader multiplies by it.
                if (!main) {
                    fromMaterial = m.getTexture("_MainTex");
                    main = fromMaterial ? fromMaterial.get() : builtinTexture("white").get();
                }
                if (main != texture && p.mainTexture >= 0) {
                    bindTexture(p.mainUnit, *main);
                    texture = main;
                }
                // Must follow the texture binds: these may resolve or create a target, which
                // switches the scissor off and can reset the colour and stencil masks.
                applyState(batch.state, vx, vy, vw, vh);
                glDrawElements(
                    GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(batch.firstIndex * sizeof(std::uint32_t)));
            }
            // Puts back what the last batch may have left on, so that its clip, stencil or colour
            // mask does not affect later work.
            glDisable(GL_STENCIL_TEST);
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        // Done even without batches, because the clear alone may have changed the multisampled
        // buffers.
        if (gl && gl->multisampleFramebuffer) gl->needsResolve = true;
    }

    void clear(const RenderTexture& texture, Color color) override {
        GlTarget& gl = targetOf(texture);
        glBindFramebuffer(GL_FRAMEBUFFER, gl.drawFramebuffer());
        // The scissor and the write masks limit glClear too, so they are opened up to reach every
        // pixel and bit.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(color.r, color.g, color.b, color.a);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (gl.multisampleFramebuffer) gl.needsResolve = true;
        // Returns to the framebuffer of the latest pass, so the clear leaves the binding as draw()
        // set it.
        glBindFramebuffer(GL_FRAMEBUFFER, passFramebuffer_);
    }

    std::vector<std::uint8_t> readPixels(const RenderTexture& texture) override {
        GlTarget& gl = targetOf(texture);
        // Multisampled buffers cannot be read directly, so their samples are first merged into the
        // plain framebuffer, which is the one read below.
        resolve(gl);
        glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
        return readBound(texture.width(), texture.height(),
                         texture.format() == RenderTextureFormat::RGBAHalf);
    }

    std::vector<std::uint8_t> readScreen() override {
        if (RenderTexture* screen = screenTexture()) return readPixels(*screen);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return readBound(screenWidth(), screenHeight(), false);
    }

    void present() override {
        if (context_) context_->swapBuffers();
    }

    void finish() override { glFinish(); }

    bool supports(const Shader& shader) override { return !programOf(shader).failed; }

private:
    // The headless screen: an offscreen texture that follows Screen's size.
    RenderTexture* screenTexture() {
        // A window has its own framebuffer, so callers take null to mean framebuffer 0.
        if (context_) return nullptr;
        // A change of Screen's size replaces the texture on next use, and what was drawn in the
        // old one is lost.
        if (!screen_ || screen_->width() != Screen::width() ||
            screen_->height() != Screen::height())
            screen_ = RenderTexture::create(Screen::width(), Screen::height());
        return screen_.get();
    }

    // Clears the viewport: the whole target without a scissor (the fast path), or only its
    // viewport with one.
    void clear(const RenderPass& pass, GLint x, GLint y, GLsizei w, GLsizei h, int targetWidth,
               int targetHeight) {
        // Compares all four numbers: a viewport of the target's full size but moved by a pixel
        // still needs the scissor.
        const bool whole = x == 0 && y == 0 && w == targetWidth && h == targetHeight;
        if (whole) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, w, h);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        // Stencil is cleared for every pass, even with Nothing, so masks from one camera do not
        // reach the next. Depth and colour depend on the flags.
        GLbitfield bits = GL_STENCIL_BUFFER_BIT;
        if (pass.clearFlags != CameraClearFlags::Nothing) bits |= GL_DEPTH_BUFFER_BIT;
        if (pass.clearFlags == CameraClearFlags::SolidColor) {
            glClearColor(pass.background.r, pass.background.g, pass.background.b,
                         pass.background.a);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        glClearStencil(0);
        glClear(bits);
        glDisable(GL_SCISSOR_TEST);
        // Without the depth test nothing is hidden by depth and no depth is written, so the order
        // of the batches decides what ends up on top.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }

    void applyMaterial(const GlProgram& p, const Material& m) {
        // Expects the program to be in use, because glUniform calls act on the current program.
        // _MainTex is not in this list; draw() binds it, since a batch may override it.
        for (const Uniform& u : p.uniforms) {
            switch (u.type) {
                case GL_FLOAT:
                    glUniform1f(u.location, m.getFloat(u.name));
                    break;
                case GL_FLOAT_VEC2: {
                    const Vector4 v = m.getVector(u.name);
                    glUniform2f(u.location, v.x, v.y);
                    break;
                }
                case GL_FLOAT_VEC4: {
                    const Vector4 v = m.getVector(u.name);
                    glUniform4f(u.location, v.x, v.y, v.z, v.w);
                    break;
                }
                case GL_SAMPLER_2D: {
                    auto texture = m.getTexture(u.name);
                    // A sampler without a texture reads white instead of whatever an earlier
                    // material left on that unit.
                    bindTexture(u.unit, texture ? *texture : *builtinTexture("white"));
                    break;
                }
                default:
                    break;
            }
        }
        // Colour blends as the material says; alpha accumulates coverage, so that what is
        // drawn over an opaque target stays opaque and a texture drawn into composites well.
        glEnable(GL_BLEND);
        // For alpha, half coverage over an opaque target gives 0.5 + 1 * 0.5 = 1. Over an empty
        // one it gives 0.5, and a second such layer gives 0.75.
        glBlendFuncSeparate(blendFactor(m.srcBlend()), blendFactor(m.dstBlend()), GL_ONE,
                            GL_ONE_MINUS_SRC_ALPHA);
    }

    void applyState(const DrawState& state, GLint vx, GLint vy, GLsizei vw, GLsizei vh) {
        const Stencil& s = state.stencil;
        // This pair passes every pixel and changes no stored value, so the test can be off.
        if (s.compare == Stencil::Compare::Always && s.pass == Stencil::Op::Keep) {
            glDisable(GL_STENCIL_TEST);
        } else {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(stencilCompare(s.compare), s.ref, s.readMask);
            // A pixel that fails the stencil test leaves the stored value as it was; `pass`
            // applies where the test succeeds.
            glStencilOp(GL_KEEP, GL_KEEP, stencilOp(s.pass));
            glStencilMask(s.writeMask);
        }
        const GLboolean write = s.writeColor ? GL_TRUE : GL_FALSE;
        // With colour off, an item can still write the stencil, which is how it can act as an
        // invisible mask.
        glColorMask(write, write, write, write);
        if (state.clip) {
            const Rect& c = *state.clip;
            // The clip is cut to the viewport: for a viewport from 0 to 100, a clip at x 80 with
            // width 50 covers 80 to 100. Edges are rounded, not the width, so clips that share an
            // edge meet without a gap.
            const GLint x0 = std::max(vx, static_cast<GLint>(std::lround(c.x)));
            const GLint y0 = std::max(vy, static_cast<GLint>(std::lround(c.y)));
            const GLint x1 = std::min(vx + vw, static_cast<GLint>(std::lround(c.x + c.width)));
            const GLint y1 = std::min(vy + vh, static_cast<GLint>(std::lround(c.y + c.height)));
            glEnable(GL_SCISSOR_TEST);
            // A clip outside the viewport would give a negative size, which GL rejects; size 0
            // draws nothing.
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }

    void bindTexture(GLint unit, const Texture& texture) {
        // The unit is chosen first because an upload or a new target binds its texture to the
        // active unit, and must not disturb another one.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        if (texture.isRenderTarget()) {
            GlTarget& target = targetOf(static_cast<const RenderTexture&>(texture));
            // Brings the sampled texture up to date with what was drawn into the multisampled
            // buffers.
            resolve(target);
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, target.color);
        } else {
            glBindTexture(GL_TEXTURE_2D, textureOf(texture).name);
        }
        // Set at each bind because GL keeps these values in the texture, while the engine's fields
        // can change between draws. Both filters work without mipmaps, which is needed since just
        // level 0 is uploaded.
        const GLint wrap = texture.wrapMode == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        const GLint filter = texture.filterMode == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }

    // The device's copy of an image texture, uploaded on first use and after edits.
    GlTexture& textureOf(const Texture& texture) {
        auto* gl = dynamic_cast<GlTexture*>(texture.deviceObject());
        // Reused only if it belongs to this device and the pixels have not been edited since the
        // upload.
        if (gl && gl->ownedBy(life_) && gl->revision == texture.revision()) return *gl;
        // Pixels are decoded on demand; the texture itself is not changed by uploading it.
        std::vector<std::uint8_t> pixels = const_cast<Texture&>(texture).pixels();
        // Works on the local copy. The engine keeps the top row first and GL expects the bottom
        // one, so without this images would appear upside down.
        flipRows(pixels, texture.width(), texture.height());
        auto fresh = std::make_unique<GlTexture>(life_);
        glGenTextures(1, &fresh->name);
        glBindTexture(GL_TEXTURE_2D, fresh->name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
        fresh->revision = texture.revision();
        // Taken before ownership moves to the texture, because `fresh` is empty after the move.
        gl = fresh.get();
        texture.setDeviceObject(std::move(fresh));
        return *gl;
    }

    GlTarget& targetOf(const RenderTexture& texture) {
        auto* gl = dynamic_cast<GlTarget*>(texture.deviceObject());
        if (gl && gl->ownedBy(life_)) return *gl;
        auto fresh = std::make_unique<GlTarget>(life_);
        const bool half = texture.format() == RenderTextureFormat::RGBAHalf;
        const GLenum internal = half ? GL_RGBA16F : GL_RGBA8;
        const GLsizei w = texture.width(), h = texture.height();
        glGenTextures(1, &fresh->color);
        glBindTexture(GL_TEXTURE_2D, fresh->color);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, GL_RGBA,
                     half ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &fresh->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, fresh->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fresh->color,
                               0);
        // Zero samples asks for ordinary storage, so one call below serves both kinds of target.
        const GLsizei samples = texture.antiAliasing() > 1 ? texture.antiAliasing() : 0;
        glGenRenderbuffers(1, &fresh->depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, fresh->depthStencil);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        if (samples) {
            glGenRenderbuffers(1, &fresh->multisampleColor);
            glBindRenderbuffer(GL_RENDERBUFFER, fresh->multisampleColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, w, h);
            // From here the multisampled framebuffer is the bound one, so the depth and stencil
            // buffer below is attached to it. Without samples it goes to the plain framebuffer.
            // Attachments of one framebuffer must agree in their sample count.
            glGenFramebuffers(1, &fresh->multisampleFramebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, fresh->multisampleFramebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      fresh->multisampleColor);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  fresh->depthStencil);
        // Not every driver can draw into half floats or use every sample count, and this check is
        // what finds out. On a throw, `fresh` deletes the GL objects made so far.
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            throw RenderError(texture.name() + (half ? " (half float" : " (8-bit") +
                              std::string(", ") + std::to_string(texture.antiAliasing()) +
                              " samples) cannot be drawn into on " + description_);
        // A new target starts transparent.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(0, 0, 0, 0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // The texture behind a multisampled target has its own storage and needs its own clear, as
        // it can be sampled before the first resolve. It has no depth or stencil.
        if (samples) {
            glBindFramebuffer(GL_FRAMEBUFFER, fresh->framebuffer);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Creation may happen in the middle of a pass, whose drawing must go on in its own
        // framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, passFramebuffer_);
        gl = fresh.get();
        texture.setDeviceObject(std::move(fresh));
        return *gl;
    }

    void resolve(GlTarget& target) {
        // Repeated reads without drawing in between cost nothing, and a plain target is not marked
        // at all.
        if (!target.needsResolve) return;
        GLint width = 0, height = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, target.multisampleColor);
        // The size comes from the buffer itself, as the engine's texture is not at hand here.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        // A blit obeys the scissor, so a batch's clip would leave part of the texture stale.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.multisampleFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
        // Merging samples needs source and destination rectangles that are the same, hence no
        // scaling.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, passFramebuffer_);
        target.needsResolve = false;
    }

    std::vector<std::uint8_t> readBound(int width, int height, bool halfFloat) {
        // The cast comes first so that the product is computed as size_t and not as int.
        const std::size_t count = static_cast<std::size_t>(width) * height * 4;
        std::vector<std::uint8_t> pixels(count);
        if (halfFloat) {
            // A float framebuffer is read as floats and turned into bytes here, which loses values
            // outside 0..1.
            std::vector<float> values(count);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, values.data());
            for (std::size_t i = 0; i < count; ++i) pixels[i] = toByte(values[i]);
        } else {
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        // GL delivers the bottom row first; callers get the top row first, as engine textures
        // store it.
        flipRows(pixels, width, height);
        return pixels;
    }

    GlProgram& programOf(const Shader& shader) {
        auto* gl = dynamic_cast<GlProgram*>(shader.deviceObject());
        // A failed program is returned as well, so callers must look at `failed` before using it.
        if (gl && gl->ownedBy(life_)) return *gl;
        auto fresh = std::make_unique<GlProgram>(life_);
        std::string failure;
        fresh->program = link(shader, failure);
        if (!fresh->program) {
            fresh->failed = true;
            // Reached once per shader and device, because the failed object is then kept on the
            // shader.
            log::message(log::Kind::Error, "shader " + shader.name() + " " + failure);
        } else {
            describe(*fresh);
        }
        gl = fresh.get();
        shader.setDeviceObject(std::move(fresh));
        return *gl;
    }

    static GLuint compile(GLenum stage, const std::string& source, std::string& failure) {
        const GLuint shader = glCreateShader(stage);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) return shader;
        failure = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                  " stage does not compile: " + shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }

    static GLuint link(const Shader& shader, std::string& failure) {
        const GLuint vertex = compile(GL_VERTEX_SHADER, shader.vertexSource(), failure);
        if (!vertex) return 0;
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, shader.fragmentSource(), failure);
        if (!fragment) {
            glDeleteShader(vertex);
            return 0;
        }
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Ties the names to the three attributes set up in the constructor. Locations take effect
        // at linking, so this must come before glLinkProgram.
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 1, "a_uv");
        glBindAttribLocation(program, 2, "a_color");
        glLinkProgram(program);
        // Attached shaders are merely marked here and go away with the program, so this one place
        // covers both outcomes of the link.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok) return program;
        failure = "does not link: " + programLog(program);
        glDeleteProgram(program);
        return 0;
    }

    // Finds the built-in uniforms and the material's, and gives every sampler a unit.
    static void describe(GlProgram& p) {
        // The sampler units below are set with glUniform1i, which acts on the program in use. The
        // caller must expect the current program to change.
        glUseProgram(p.program);
        GLint count = 0;
        glGetProgramiv(p.program, GL_ACTIVE_UNIFORMS, &count);
        // Units are handed out in the order the driver lists the samplers: with _MainTex first and
        // one other sampler after it, they get 0 and 1. The numbers stay fixed for the life of the
        // program, so later only textures are bound.
        GLint unit = 0;
        for (GLint i = 0; i < count; ++i) {
            char name[128];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(p.program, static_cast<GLuint>(i), sizeof name, &length, &size,
                               &type, name);
            const std::string uniform(name, static_cast<std::size_t>(length));
            // The location is asked for by name, since it need not equal the index `i`.
            const GLint location = glGetUniformLocation(p.program, name);
            if (uniform == "_MatrixVP") {
                p.matrix = location;
            } else if (uniform == "_Time") {
                p.time = location;
            } else if (uniform == "_Viewport") {
                p.viewport = location;
            } else if (uniform == "_MainTex") {
                p.mainTexture = location;
                p.mainUnit = unit;
                glUniform1i(location, unit++);
            } else {
                p.uniforms.push_back({uniform, location, type, 0});
                if (type == GL_SAMPLER_2D) {
                    p.uniforms.back().unit = unit;
                    glUniform1i(location, unit++);
                }
            }
        }
    }

    std::unique_ptr<Context> context_;
    EGLDisplay display_;
    EGLContext eglContext_;
    // Made once per device and shared with its objects. It outlives the device as long as one of
    // them remains.
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    std::string description_;
    GLuint vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
    // Restored after work on other targets; 0 before the first pass.
    GLuint passFramebuffer_ = 0;  // what the pass being drawn draws into
    std::shared_ptr<RenderTexture> screen_;
};

}  // namespace

// Finds the display, binds the API, creates a context and makes it current, in that order, since
// each step needs the one before. The device takes over the context and destroys it at its end.
std::unique_ptr<GraphicsDevice> openHeadless() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) throw RenderError("EGL has no platform displays");
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        throw RenderError("EGL has no surfaceless display");
    const auto fail = [&](const std::string& what) {
        return RenderError(what + " (EGL error " + std::to_string(eglGetError()) + ")");
    };
    if (!eglBindAPI(EGL_OPENGL_ES_API)) throw fail("EGL does not offer OpenGL ES");
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // The call can succeed and still find nothing, so the count is checked as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
        config = nullptr;  // contexts without a config (EGL_KHR_no_config_context)
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) throw fail("EGL cannot create an OpenGL ES 3 context");
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        throw fail("EGL cannot make a context current without a surface");
    }
    return std::make_unique<GlesDevice>(nullptr, display, context);
}

std::unique_ptr<GraphicsDevice> openOnContext(std::unique_ptr<Context> context) {
    // With no display the destructor leaves EGL alone, and the context's own destructor does the
    // cleaning up.
    return std::make_unique<GlesDevice>(std::move(context), EGL_NO_DISPLAY, EGL_NO_CONTEXT);
}

void saveScreenshot(World& world, const std::filesystem::path& path) {
    std::unique_ptr<GraphicsDevice> headless;
    // A new device makes itself current, so the capture below goes through it. It closes when the
    // function ends, and the earlier declaration means that `image` is destroyed first, while the
    // device still lives.
    if (!GraphicsDevice::current().drawsPixels()) headless = openHeadless();
    auto image = captureScreen(world);
    writePng(*image, path);
}

}  // namespace tavrin::gles

#if defined(__SANITIZE_ADDRESS__)
// Mesa's driver keeps what it allocates once per process when it is first loaded, and so does
// the D-Bus connection SDL opens for the window (to keep the screen on); leak checks in
// sanitizer builds leave that alone.
extern "C" const char* __lsan_default_suppressions() {
    // The sanitizer runtime finds this function by its name, hence the C linkage. Each line is one
    // rule, matched against the names in a leak's stack.
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libdbus-1.so\n";
}
// The leak check's tracer can read a stale dynamic-TLS entry of a library the driver loaded
// and crash at exit; it leaves dynamic TLS alone.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

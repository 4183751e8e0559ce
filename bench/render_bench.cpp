// One frame of 2,000 sprites from one atlas through the scene renderer (culling, sorting,
// batching, upload, draw) against a hand-written GL ES draw of the same 2,000 quads from one
// buffer prepared beforehand, both into the same small framebuffer on the headless device,
// both waiting until the GPU is done. Mesa's llvmpipe draws on the calling thread
// (LP_NUM_THREADS=0 unless set otherwise), so each figure is the whole work of a frame and
// does not swing with other load on the machine.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "engine/render/camera.h"
#include "engine/render/gles/gles.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"

namespace {

using namespace tavrin;

constexpr int kSprites = 2000;
constexpr int kTarget = 256;          // pixels square
constexpr float kViewHeight = 8;      // units: 32 pixels to the unit
constexpr int kAtlasCells = 4;        // 4 x 4 sprites of 8 x 8 pixels
constexpr float kSpriteSize = 0.25f;  // units: 8 pixels on screen

// The shaders of the app, found beside this file.
std::filesystem::path shaderFolder() {
    // Goes from bench/render_bench.cpp up two levels to the project root, so the source tree must
    // still be reachable under the path it was compiled from.
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "app/shaders";
}

// Paints a 32 x 32 image whose red grows with x and green with y, up to 31 * 8 = 248, which still
// fits a byte. Alpha 200 makes the pixels translucent, so overlapping sprites have something to
// blend.
std::shared_ptr<Texture> makeAtlas() {
    const int size = kAtlasCells * 8;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 8),
                                         static_cast<std::uint8_t>(y * 8), 128, 200});
    return Texture::fromPixels("atlas", size, size, std::move(pixels));
}

// Where sprite i stands, the same for both benchmarks.
Vector3 placeOf(int i) {
    // x runs from -3.5 to 3.43, and y likewise, so a quarter-unit sprite lies wholly within the
    // 8-unit view. Both repeat every 100 sprites, which puts 20 sprites on each of 100 places.
    const float x =
        static_cast<float>((i * 37) % 100) / 100 * (kViewHeight - 1) - kViewHeight / 2 + 0.5f;
    const float y =
        static_cast<float>((i * 61) % 100) / 100 * (kViewHeight - 1) - kViewHeight / 2 + 0.5f;
    return {x, y, 0};
}

// Everything both benchmarks share. The constructor opens the device before it makes the render
// target and the atlas, and sets the shader folder before a shader is looked up.
struct Scene {
    Scene() {
        // The last 0 keeps a value already in the environment; the call comes before the device
        // opens, so that the driver can see it.
        setenv("LP_NUM_THREADS", "0", 0);
        Shader::setDirectory(shaderFolder());
        device = gles::openHeadless();
        target = RenderTexture::create(kTarget, kTarget);
        GameObject& cameraObject = world.createObject("Camera");
        cameraObject.transform().setPosition({0, 0, -10});
        camera = &cameraObject.addComponent<Camera>();
        camera->orthographic = true;
        // Half the view height: 4 units above and below the centre, 8 in all on 256 pixels.
        camera->orthographicSize = kViewHeight / 2;
        camera->targetTexture = target;
        atlas = makeAtlas();
        for (int c = 0; c < kAtlasCells * kAtlasCells; ++c) {
            auto sprite = std::make_shared<Sprite>();
            sprite->texture = atlas;
            // Cell 6 is in column 2 of row 1, so its rectangle starts at pixel (16, 8).
            sprite->rect = {static_cast<float>(c % kAtlasCells * 8),
                            static_cast<float>(c / kAtlasCells * 8), 8, 8};
            // 32 pixels to the unit, the same scale as the view, so one atlas pixel covers one
            // screen pixel.
            sprite->pixelsPerUnit = 8 / kSpriteSize;
            sprites.push_back(sprite);
        }
    }
    World world;
    std::unique_ptr<GraphicsDevice> device;
    std::shared_ptr<RenderTexture> target;
    // Not owned here: the camera belongs to its object in world.
    Camera* camera = nullptr;
    std::shared_ptr<Texture> atlas;
    std::vector<std::shared_ptr<Sprite>> sprites;
};

void BM_SpriteBatchScene(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < kSprites; ++i) {
        GameObject& object = scene.world.createObject("Sprite");
        object.transform().setPosition(placeOf(i));
        auto& renderer = object.addComponent<SpriteRenderer>();
        renderer.sprite = scene.sprites[static_cast<std::size_t>(i) % scene.sprites.size()];
        // Neighbouring sprites get different orders from 0 to 4, so the renderer has sorting to
        // do.
        renderer.sortingOrder = i % 5;
    }
    Renderer renderer(scene.world);
    renderer.render();  // uploads the atlas and compiles the shader
    GraphicsDevice::current().finish();
    for (auto _ : state) {
        renderer.render();
        GraphicsDevice::current().finish();
    }
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["sprites"] = renderer.stats().items;
}
BENCHMARK(BM_SpriteBatchScene)->Unit(benchmark::kMicrosecond);

GLuint compile(GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Buffers, textures and program are made before the timing; the timed part sets the state, issues
// one draw and waits.
void BM_SpriteBatchRawGl(benchmark::State& state) {
    Scene scene;
    // The same quads, in the same place, in one buffer.
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    for (int i = 0; i < kSprites; ++i) {
        const Sprite& sprite = *scene.sprites[static_cast<std::size_t>(i) % scene.sprites.size()];
        const Rect uv = sprite.uvRect();
        const Vector3 p = placeOf(i);
        const float h = kSpriteSize / 2;
        // Each quad adds 4 vertices and 6 indices. Quad 3 starts at vertex 12 and its triangles
        // are 12, 13, 14 and 14, 15, 12, which share a diagonal.
        const auto first = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back({{p.x - h, p.y - h, 0}, {uv.x, uv.y}, {}});
        vertices.push_back({{p.x - h, p.y + h, 0}, {uv.x, uv.y + uv.height}, {}});
        vertices.push_back({{p.x + h, p.y + h, 0}, {uv.x + uv.width, uv.y + uv.height}, {}});
        vertices.push_back({{p.x + h, p.y - h, 0}, {uv.x + uv.width, uv.y}, {}});
        for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) indices.push_back(first + k);
    }
    auto shader = Shader::find("Sprites/Default");
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, shader->vertexSource()));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, shader->fragmentSource()));
    // Locations take effect at link time, so they are bound before glLinkProgram; 0, 1 and 2 must
    // match the attribute pointers set below.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_uv");
    glBindAttribLocation(program, 2, "a_color");
    glLinkProgram(program);
    GLuint vao = 0, buffers[2] = {}, texture = 0, framebuffer = 0, color = 0;
    glGenVertexArrays(1, &vao);
    // The vertex array records the index buffer and the attribute pointers set while it is bound,
    // so a frame gets them all back by binding this alone.
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    // Takes its data from the buffer bound to GL_ARRAY_BUFFER at this moment; the null pointer
    // means offset 0.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    // Normalised: a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    const auto& pixels = scene.atlas->pixels();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene.atlas->width(), scene.atlas->height(), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The default minifying filter wants mipmaps. With level 0 alone the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A framebuffer like the scene's target: colour, depth and stencil.
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTarget, kTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    GLuint depthStencil = 0;
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kTarget, kTarget);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthStencil);
    const Matrix4x4 viewProjection =
        scene.camera->projectionMatrix() * scene.camera->worldToCameraMatrix();

    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kTarget, kTarget);
        glClearColor(0.19f, 0.3f, 0.47f, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program);
        // GL_FALSE means no transposing, so the matrix must lie in memory column by column, as 16
        // adjoining floats.
        glUniformMatrix4fv(glGetUniformLocation(program, "_MatrixVP"), 1, GL_FALSE,
                           &viewProjection.m[0][0]);
        glUniform4f(glGetUniformLocation(program, "_Color"), 1, 1, 1, 1);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_BLEND);
        // Alpha has its own factors so that it adds up as coverage: 0.5 over a cleared 0 leaves
        // 0.5, where the colour factors would leave 0.25.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(vao);
        // 2000 quads of 6 indices make 12000; the null pointer is the start of the index buffer.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                       nullptr);
        glFinish();
    };
    frame();
    for (auto _ : state) frame();
    state.counters["draw_calls"] = 1;

    // These calls need the GL context, so they come before scene goes away at the end of the
    // function.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depthStencil);
    glDeleteTextures(1, &color);
    glDeleteTextures(1, &texture);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}
BENCHMARK(BM_SpriteBatchRawGl)->Unit(benchmark::kMicrosecond);

}  // namespace

TAVRIN_RATIO("sprite_batch_vs_raw_gl", "BM_SpriteBatchScene", "BM_SpriteBatchRawGl");

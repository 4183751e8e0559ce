/*
 * Describes the renderer's types to the script registry in one function, with a chain of calls per
 * type. Properties are given as accessor functions, while fields are given as pointers to data
 * members. The component types name Component as a second template argument, and RenderTexture
 * names Texture, which is registered before it.
 */
#include "engine/render/render_script_api.h"

#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/script/binding.h"

namespace tavrin::script {

void registerRenderScriptApi(Registry& registry) {
    Class<Texture>(registry, "Texture")
        .doc("An image the renderer draws from")
        .property("name", &Texture::name)
        .property("width", &Texture::width)
        .property("height", &Texture::height);
    Class<RenderTexture, Texture>(registry, "RenderTexture")
        .doc("A texture that cameras draw into")
        .property("antiAliasing", &RenderTexture::antiAliasing);
    Class<Sprite>(registry, "Sprite")
        .doc("A rectangle of a texture, drawn about its pivot")
        .field("name", &Sprite::name)
        .field("texture", &Sprite::texture)
        .field("pivot", &Sprite::pivot)
        .field("pixelsPerUnit", &Sprite::pixelsPerUnit);
    Class<SpriteRenderer, Component>(registry, "SpriteRenderer")
        .doc("Shows a sprite in the scene")
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingLayer", &SpriteRenderer::sortingLayer)
        .field("sortingOrder", &SpriteRenderer::sortingOrder);
    // Both values come from static functions, so reading them needs no Screen object.
    Class<Screen>(registry, "Screen")
        .doc("The device's screen")
        .staticProperty("width", &Screen::width)
        .staticProperty("height", &Screen::height);
    // The lambda behind main looks the camera up when it is called, so registration does not fix
    // which camera that is.
    Class<Camera, Component>(registry, "Camera")
        .doc("A camera: what it draws and how")
        .staticProperty("main", [] { return Camera::main(); })
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("depth", &Camera::depth);
}

}  // namespace tavrin::script

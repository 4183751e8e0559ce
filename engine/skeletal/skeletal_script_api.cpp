/*
 * Binds skeletal animation to scripts through one registration function, which publishes the data
 * types first and then the two renderers. Both renderers get their playback, skin and listener
 * members from one template, so a change there reaches both. Playback calls go through the
 * renderer's animation state and raise SkeletalError when it has none, while skin and slot calls
 * quietly do nothing without a skeleton. Skins read from data or from a renderer are handed out as
 * copies, but a skin passed in by a script is worn as that very object. Animation events reach
 * script handlers as a type, a track entry and a copied event key.
 */
#include "engine/skeletal/skeletal_script_api.h"

#include <functional>
#include <optional>

#include "engine/log/log.h"
#include "engine/scene/game_object.h"
#include "engine/script/binding.h"
#include "engine/skeletal/renderers.h"

namespace tavrin::script {

using namespace skeletal;

namespace {

using EventHandler = std::function<void(EventType type, std::shared_ptr<TrackEntry> entry,
                                        std::optional<EventKey> event)>;

// Serves the animationNames property of both SkeletonData and the renderers, so the two list names
// in the same order, that of the data.
std::vector<std::string> animationNames(const SkeletonData& data) {
    std::vector<std::string> names;
    for (const Animation& animation : data.animations()) names.push_back(animation.name);
    return names;
}

// A skin of the renderer's data, or a skin made by scripts; a name the data lacks is a
// warning and the skin worn stays.
template <class R>
void wearSkin(R& renderer, const std::string& name) {
    // Without a skeleton the call ends here with no warning, so the name is not checked at all in
    // that case.
    Skeleton* skeleton = renderer.skeleton();
    if (!skeleton) return;
    auto skin = skeleton->data().findSkin(name);
    if (!skin) {
        log::message(log::Kind::Warning, renderer.gameObject().name() + ": skeleton " +
                                             skeleton->data().address() + " has no skin named \"" +
                                             name + "\"");
        return;
    }
    // The skin must be set before the setup pose. setSkin only looks up again the names slots
    // already show, while the setup pose also brings back setup attachments in slots that were
    // emptied or changed, and finds them through the skin just worn. It resets slot colours and
    // draw order too.
    skeleton->setSkin(std::move(skin));
    skeleton->setSlotsToSetupPose();
}

// Skins shared with skeleton data or a renderer reach scripts as copies, which they may change
// and wear without changing the original.
std::shared_ptr<Skin> copyOf(const Skin* skin) {
    // A null skin becomes nil for the script. Each call makes a new object, so two reads of the
    // same skin do not give the same copy.
    return skin ? std::make_shared<Skin>(*skin) : nullptr;
}

// Gives the playback bindings a reference they need not check: a renderer without a state becomes
// a script error that names the game object, not a null dereference.
template <class R>
AnimationState& stateOf(R& renderer) {
    AnimationState* state = renderer.state();
    if (!state) throw SkeletalError(renderer.gameObject().name() + " has no skeleton data to play");
    return *state;
}

// R must offer the same member names in both renderers: the public fields below, initialize,
// skeleton(), state() and gameObject(). Members that only one renderer has are added by the caller
// afterwards.
template <class R, class Base>
void publishAnimated(Class<R, Base>& type) {
    // These are bound as plain members with no setter here, so assigning skeletonData does not
    // itself rebuild anything in this binding; Initialize does that.
    type.field("skeletonData", &R::skeletonData)
        .field("initialSkin", &R::initialSkin)
        .field("animationName", &R::animationName)
        .field("loop", &R::loop)
        .field("timeScale", &R::timeScale)
        .field("scale", &R::scale)
        .method("Initialize", &R::initialize,
                doc("Rebuilds the skeleton and its state from skeletonData, dropping listeners"))
        .method(
            "SetAnimation",
            [](R& r, int track, const std::string& name, bool loop) {
                // The entry is returned so that a script can go on to adjust this one playback,
                // for example its mixDuration or trackTime.
                return stateOf(r).setAnimation(track, name, loop);
            },
            args("track", "name", "loop"),
            doc("Plays the animation on the track at once, replacing what it played"))
        .method(
            "AddAnimation",
            [](R& r, int track, const std::string& name, bool loop) {
                return stateOf(r).addAnimation(track, name, loop);
            },
            args("track", "name", "loop"),
            doc("Queues the animation to start when the track's last entry next completes"))
        .method(
            "GetCurrent", [](R& r, int track) { return stateOf(r).current(track); }, args("track"),
            doc("The entry playing on the track, or nil"))
        .method(
            "ClearTrack", [](R& r, int track) { stateOf(r).clearTrack(track); }, args("track"),
            doc("Stops the track"))
        .method(
            "ClearTracks", [](R& r) { stateOf(r).clearTracks(); }, doc("Stops every track"))
        .method(
            "SetMix",
            [](R& r, const std::string& from, const std::string& to, float seconds) {
                // Mixes are set per ordered pair: the call names the animation being left first
                // and the one being entered second.
                stateOf(r).setMix(from, to, seconds);
            },
            args("from", "to", "seconds"), doc("How long `from` mixes into `to`"))
        .property(
            "defaultMix", [](R& r) { return stateOf(r).defaultMix(); },
            [](R& r, float seconds) { stateOf(r).setDefaultMix(seconds); })
        .property("animationNames",
                  [](const R& r) {
                      // Reads the assigned skeletonData and not the live state, so the list is
                      // available without a state, and a renderer with no data gives an empty list
                      // where the playback calls would throw.
                      return r.skeletonData ? animationNames(*r.skeletonData)
                                            : std::vector<std::string>{};
                  })
        .method("SetSkin", &wearSkin<R>, args("name"),
                doc("Wears the data's skin of that name; a name it lacks is a warning"))
        .method(
            "SetSkin",
            [](R& r, std::shared_ptr<Skin> skin) {
                // The overload for a Skin object. The pointer is handed over without a copy, so
                // entries the script changes later show once slots look again, through
                // SetAttachment or SetSlotsToSetupPose. A nil skin is passed on and leaves just
                // the default skin's attachments.
                if (Skeleton* skeleton = r.skeleton()) {
                    skeleton->setSkin(std::move(skin));
                    skeleton->setSlotsToSetupPose();
                }
            },
            args("skin"), doc("Wears a skin made by scripts (nil: the default skin only)"))
        .property("skin",
                  [](R& r) {
                      // Nil means either no skeleton or no skin worn. Since the result is a copy,
                      // editing it changes nothing on screen until it is passed to SetSkin.
                      Skeleton* skeleton = r.skeleton();
                      return skeleton ? copyOf(skeleton->skin().get()) : nullptr;
                  })
        .method(
            "SetAttachment",
            [](R& r, const std::string& slot, const std::string& placeholder) {
                // An unknown slot name throws SkeletalError from the skeleton, whereas a
                // placeholder that no skin has leaves the slot empty without an error.
                if (Skeleton* skeleton = r.skeleton()) skeleton->setAttachment(slot, placeholder);
            },
            args("slot", "placeholder"),
            doc("Shows in the slot the attachment found for the placeholder; \"\" shows nothing"))
        .method(
            "SetSlotsToSetupPose",
            [](R& r) {
                if (Skeleton* skeleton = r.skeleton()) skeleton->setSlotsToSetupPose();
            },
            doc("Setup colours, attachments and draw order"))
        .method(
            "AddListener",
            [](R& r, EventHandler handler) {
                // The closure owns the script handler, so the handler lives as long as the
                // listener does. A renderer without a state throws here, so a script cannot
                // believe it is listening when it is not.
                return stateOf(r).addListener(
                    [handler = std::move(handler)](const AnimationEvent& e) {
                        // The key is copied out of the event because e.event is only a pointer:
                        // the handler may keep its copy after the call. An event that carries no
                        // key gives the handler nil as its third argument.
                        std::optional<EventKey> key;
                        if (e.event) key = *e.event;
                        handler(e.type, e.entry, std::move(key));
                    },
                    &r);
            },
            args("handler"),
            doc("Calls handler(type, entry, event) for every animation event; returns its id"))
        .method(
            "RemoveListener",
            [](R& r, AnimationState::ListenerId id) {
                // Uses state() directly and not stateOf, so cleaning up after the state is gone
                // does nothing where adding a listener would throw.
                if (AnimationState* state = r.state()) state->removeListener(id);
            },
            args("id"), doc("Stops calling the handler added under that id"));
}

}  // namespace

void registerSkeletalScriptApi(Registry& registry) {
    // These are the values a handler added with AddListener receives as its first argument.
    enumeration<EventType>(registry, "SkeletonEventType",
                           {{"Start", EventType::Start},
                            {"End", EventType::End},
                            {"Complete", EventType::Complete},
                            {"Event", EventType::Event}});

    // Getters without setters: scripts can read an attachment and place it in skins, but cannot
    // alter it, as skins share attachments as const objects.
    Class<RegionAttachment>(registry, "RegionAttachment")
        .doc("A sprite drawn as a quad in its slot's bone frame")
        .property("name", [](const RegionAttachment& a) { return a.name; })
        .property("width", [](const RegionAttachment& a) { return a.width; })
        .property("height", [](const RegionAttachment& a) { return a.height; });
    // The slot is an index into the skeleton data's slots, the same number FindSlot returns, so an
    // entry only fits data whose slots stand in the same order.
    Class<Skin::Entry>(registry, "SkinEntry")
        .doc("One attachment of a skin: its slot index and placeholder name")
        .property("slot", [](const Skin::Entry& e) { return e.slot; })
        .property("placeholder", [](const Skin::Entry& e) { return e.placeholder; })
        .property("attachment", [](const Skin::Entry& e) { return e.attachment; });
    // Entries are unique by (slot, placeholder). The slot index is not checked against any
    // skeleton; one that matches no slot is stored and simply never looked up.
    Class<Skin>(registry, "Skin")
        .doc("A named set of attachments by slot and placeholder")
        .staticFunction(
            "New", [](const std::string& name) { return std::make_shared<Skin>(name); },
            args("name"), doc("An empty skin, for scripts to fill and wear"))
        .property("name", &Skin::name)
        .property("entries", &Skin::entries)
        .method(
            "SetAttachment",
            [](Skin& s, int slot, const std::string& placeholder,
               std::shared_ptr<const RegionAttachment> attachment) {
                // A null attachment would stay listed in entries, yet the skeleton's lookup would
                // treat it as missing and fall back to the default skin. RemoveAttachment is the
                // way to empty a key.
                if (!attachment) throw SkeletalError("an attachment is needed");
                s.setAttachment(slot, placeholder, std::move(attachment));
            },
            args("slot", "placeholder", "attachment"),
            doc("Sets or replaces the attachment under (slot, placeholder)"))
        .method(
            "GetAttachment",
            [](const Skin& s, int slot, const std::string& placeholder) {
                return s.attachment(slot, placeholder);
            },
            args("slot", "placeholder"), doc("The attachment under (slot, placeholder), or nil"))
        .method(
            "RemoveAttachment",
            [](Skin& s, int slot, const std::string& placeholder) {
                // A pair the skin does not hold is no error; the entries stay as they are.
                s.removeAttachment(slot, placeholder);
            },
            args("slot", "placeholder"), doc("Removes the entry under (slot, placeholder)"))
        .method(
            "AddSkin",
            [](Skin& s, std::shared_ptr<Skin> other) {
                if (!other) return;
                // On a shared key the other skin wins. With (2, "hat") here, and (2, "hat") and
                // (3, "belt") in the other, the result has two entries, both from the other.
                // Adding a skin to itself only replaces entries in place, so the list does not
                // grow during the loop.
                for (const Skin::Entry& e : other->entries())
                    s.setAttachment(e.slot, e.placeholder, e.attachment);
            },
            args("other"), doc("Copies every entry of another skin into this one"))
        .method("Clear", &Skin::clear, doc("Removes every entry"));
    Class<SkeletonData>(registry, "SkeletonData")
        .doc("A skeleton's bones, slots, skins and animations, shared by its instances")
        .property("address", &SkeletonData::address)
        .property("skinNames",
                  [](const SkeletonData& d) {
                      std::vector<std::string> names;
                      for (const auto& skin : d.skins()) names.push_back(skin->name());
                      return names;
                  })
        .property("animationNames", [](const SkeletonData& d) { return animationNames(d); })
        .method(
            "FindSkin",
            [](const SkeletonData& d, const std::string& name) {
                // The temporary pointer from findSkin lives until the end of the full expression,
                // so the skin stays valid while it is copied. An unknown name comes back as nil.
                return copyOf(d.findSkin(name).get());
            },
            args("name"), doc("A copy of the skin of that name, or nil"))
        .method(
            "FindSlot",
            [](const SkeletonData& d, const std::string& name) { return d.findSlot(name); },
            args("name"), doc("The slot's index, or -1"))
        .method(
            "AnimationDuration",
            [](const SkeletonData& d, const std::string& name) -> std::optional<float> {
                // The optional keeps an unknown name (nil) apart from an animation whose duration
                // is 0.
                const Animation* a = d.findAnimation(name);
                return a ? std::optional<float>(a->duration) : std::nullopt;
            },
            args("name"), doc("The animation's length in seconds, or nil"));
    // Entries reach scripts from SetAnimation, AddAnimation, GetCurrent and event handlers. Just
    // trackTime and mixDuration have setters; the rest is read-only.
    Class<TrackEntry>(registry, "TrackEntry")
        .doc("One animation playing or queued on a track")
        .property("animationName", [](const TrackEntry& t) { return t.animation().name; })
        .property("track", &TrackEntry::track)
        .property("loop", &TrackEntry::loop)
        .property("trackTime", &TrackEntry::trackTime, &TrackEntry::setTrackTime)
        .property("animationTime", &TrackEntry::animationTime)
        .property("mixDuration", &TrackEntry::mixDuration, &TrackEntry::setMixDuration);
    // Handlers get these by value, so a script that writes a field changes its own copy and not
    // the animation's key.
    Class<EventKey>(registry, "SkeletonEvent")
        .doc("A named event key of an animation")
        .field("time", &EventKey::time)
        .field("name", &EventKey::name)
        .field("intValue", &EventKey::intValue)
        .field("floatValue", &EventKey::floatValue)
        .field("stringValue", &EventKey::stringValue);

    auto scene = Class<SkeletonRenderer, Component>(registry, "SkeletonRenderer")
                     .doc("Plays a skeleton in a scene");
    // The class handle is kept in a variable because publishAnimated takes it by reference and
    // deduces both the renderer and its base from it.
    publishAnimated(scene);
    scene.field("color", &SkeletonRenderer::color)
        .field("sortingLayer", &SkeletonRenderer::sortingLayer)
        .field("sortingOrder", &SkeletonRenderer::sortingOrder);
    auto ui = Class<UISkeletonRenderer, Graphic>(registry, "UISkeletonRenderer")
                  .doc("Plays a skeleton inside the UI");
    publishAnimated(ui);
    // Bound through a getter and setter pair, so a script's write runs setAlpha, unlike the scene
    // renderer's color, which is a plain field.
    ui.property("alpha", &UISkeletonRenderer::alpha, &UISkeletonRenderer::setAlpha);
}

}  // namespace tavrin::script

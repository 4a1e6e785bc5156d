// The animation area's resource and player in the class registry.
#include "engine/animation/animation_player.h"
#include "engine/resource/class_db.h"
#include "engine/resource/engine_classes.h"

namespace engine {

namespace {

// Turns the tracks into plain variants for the registry: an array of dictionaries holding the
// path, the interpolation as its enum number (0 discrete, 1 linear) and the keys as [time, value]
// pairs. The setter below reads this same layout, so the two must change together.
Variant animation_tracks(const Animation &animation) {
    VariantArray tracks;
    for (int t = 0; t < animation.track_count(); ++t) {
        VariantArray keys;
        for (int k = 0; k < animation.track_get_key_count(t); ++k)
            keys.emplace_back(VariantArray{animation.track_get_key_time(t, k),
                                           animation.track_get_key_value(t, k)});
        VariantDictionary d;
        d["path"] = animation.track_path(t);
        d["interpolation"] = static_cast<std::int64_t>(animation.track_get_interpolation_type(t));
        d["keys"] = std::move(keys);
        tracks.emplace_back(std::move(d));
    }
    return tracks;
}

// Replaces the tracks with those described by the array. A value that is not an array leaves the
// animation as it was; inside an array, entries that do not fit are skipped one by one and the
// rest still load.
void set_animation_tracks(Animation &animation, const Variant &value) {
    auto *tracks = value.get_if<VariantArray>();
    if (!tracks) return;
    while (animation.track_count() > 0) animation.remove_track(animation.track_count() - 1);
    for (const Variant &item : *tracks) {
        VariantDictionary d = item.as_dictionary();
        std::string path = d[Variant("path")].as_string();
        // A skipped entry makes later tracks land at lower indices than their place in the array,
        // which is why the code below uses the index that adding returned.
        if (path.empty()) continue;
        int t = animation.add_track(path);
        std::int64_t interpolation = d[Variant("interpolation")].as_int(-1);
        // A number outside the enum leaves the track at the linear type it was added with. The
        // upper bound has to follow the enum if it gains a value.
        if (interpolation >= 0 && interpolation <= 1)
            animation.track_set_interpolation_type(
                t, static_cast<Animation::InterpolationType>(interpolation));
        // Pairs may come in any order, because insertion sorts them; when two share a time, the
        // later one replaces the earlier.
        for (const Variant &key : d[Variant("keys")].as_array()) {
            VariantArray pair = key.as_array();
            if (pair.size() == 2 && pair[0].is<double>())
                animation.track_insert_key(t, pair[0].as_real(), pair[1]);
        }
    }
}

}  // namespace

// Publishes the animation and its player by name, with the accessors the registry uses to read and
// write them. The names are what callers of the registry look up, so renaming one breaks those
// uses. Tracks and animations have no single matching getter and setter, so they go through the
// adapters given here.
void register_animation_classes(ClassDB &db) {
    db.register_class<Animation>("Animation")
        .property("length", &Animation::length, &Animation::set_length, 1.0)
        .property("loop_mode", &Animation::loop_mode, &Animation::set_loop_mode, 0)
        .property(
            "tracks", [](const Animation &a) { return animation_tracks(a); },
            [](Animation &a, const Variant &v) { set_animation_tracks(a, v); });
    db.register_class<AnimationPlayer, Node>("AnimationPlayer")
        .property(
            "animations",
            [](const AnimationPlayer &p) {
                // Maps an animation's name to the animation itself as a shared resource, not to a
                // copy of its tracks.
                VariantDictionary out;
                for (const std::string &name : p.get_animation_list())
                    out[Variant(name)] = Variant(ResourceRef(p.get_animation(name)));
                return out;
            },
            [](AnimationPlayer &p, const VariantDictionary &animations) {
                // Adds or replaces by name. Entries that do not hold an animation are passed over,
                // and animations already in the player under other names stay.
                for (const auto &[name, animation] : animations)
                    if (auto a = animation.as_resource<Animation>())
                        p.add_animation(name.as_string(), std::move(a));
            })
        .property("autoplay", &AnimationPlayer::autoplay, &AnimationPlayer::set_autoplay, "")
        .property("speed_scale", &AnimationPlayer::speed_scale, &AnimationPlayer::set_speed_scale,
                  1.0)
        .property("active", &AnimationPlayer::is_active, &AnimationPlayer::set_active, true)
        .property("root_node", &AnimationPlayer::root_node, &AnimationPlayer::set_root_node, "..")
        .property("process_callback", &AnimationPlayer::process_callback,
                  &AnimationPlayer::set_process_callback)
        .method("play",
                [](AnimationPlayer &p, const VariantArray &args) {
                    // Without arguments the name is empty, which makes the player use its last
                    // assigned animation. Arguments after the first are ignored.
                    p.play(args.empty() ? std::string() : args[0].as_string());
                })
        .method("stop", [](AnimationPlayer &p, const VariantArray &) { p.stop(); })
        .method("is_playing",
                [](AnimationPlayer &p, const VariantArray &) { return p.is_playing(); })
        .signal("animation_finished", &AnimationPlayer::animation_finished);
}

}  // namespace engine

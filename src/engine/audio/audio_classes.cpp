// The audio area's players in the class registry; the sounds themselves are stored by path.
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/audio/video_stream_player.h"
#include "engine/resource/class_db.h"
#include "engine/resource/engine_classes.h"

namespace engine {

namespace {

// Adds the properties, methods and signal that the plain and the positional player share, so both
// are registered with the same names and defaults. `Player` must be named at the call because it
// cannot be deduced from the builder argument.
template <class Player, class B>
void voice_properties(B &builder) {
    builder
        .property(
            "stream",
            [](const Player &p) {
                // `stream()` hands out a pointer to const, and the cast drops that const so a
                // `ResourceRef` can be built from it.
                return Variant(ResourceRef(std::const_pointer_cast<AudioStream>(p.stream())));
            },
            [](Player &p, const Variant &v) {
                // Null clears the stream. A value that is neither null nor a resource reference
                // matches neither test and leaves the stream as it was.
                if (v.is_null()) p.set_stream(nullptr);
                if (auto *ref = v.get_if<ResourceRef>()) p.set_stream(ref->get<AudioStream>());
            })
        .property("volume_db", &Player::volume_db, &Player::set_volume_db, 0.0)
        .property("bus", &Player::bus, &Player::set_bus, std::string("Master"))
        .property("loop", &Player::loop, &Player::set_loop, false)
        .method("play", [](Player &p, const VariantArray &) { p.play(); })
        .method("stop", [](Player &p, const VariantArray &) { p.stop(); })
        .signal("finished", &Player::finished);
}

}  // namespace

void register_audio_classes(ClassDB &db) {
    db.register_class<AudioStream>("AudioStream");
    auto plain = db.register_class<AudioStreamPlayer, Node>("AudioStreamPlayer");
    voice_properties<AudioStreamPlayer>(plain);
    auto positional = db.register_class<AudioStreamPlayer3D, Node3D>("AudioStreamPlayer3D");
    voice_properties<AudioStreamPlayer3D>(positional);
    // Only the signal is registered here, without the shared voice properties.
    db.register_class<VideoStreamPlayer, Node>("VideoStreamPlayer")
        .signal("finished", &VideoStreamPlayer::finished);
}

}  // namespace engine

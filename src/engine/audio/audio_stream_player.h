// Nodes that play a stream on the current AudioServer: `AudioStreamPlayer` plainly on a bus, and
// `AudioStreamPlayer3D` from its place in the world, heard from the current camera of its
// viewport with inverse-distance attenuation, a ceiling (`max_db`) and a hard cut-off beyond
// `max_distance`. A player holds while the tree's pause stops it (its process mode decides) and
// resumes where it was; leaving the tree stops it. `finished` is emitted on the main loop when
// the stream played to its end (never for a loop or a stop).
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/node.h"
#include "engine/core/node_3d.h"
#include "engine/core/signal.h"

namespace engine {

// What both players share: the stream, its bus, level and loop, and the voice playing it.
class AudioPlayerVoice {
public:
    void set_stream(std::shared_ptr<const AudioStream> stream);
    const std::shared_ptr<const AudioStream> &stream() const { return _stream; }
    void set_volume_db(float db);
    float volume_db() const { return _volume_db; }
    // A bus that does not exist plays on "Master".
    void set_bus(const std::string &bus);
    const std::string &bus() const { return _bus; }
    void set_loop(bool loop) { _loop = loop; }
    bool loop() const { return _loop; }

    bool is_playing() const;
    double playback_position() const;
    AudioServer::VoiceId voice() const { return _voice; }

protected:
    // Starts the voice; `done` runs on the main loop once the stream ended.
    bool _start(double from_seconds, bool paused, std::function<void()> done);
    void _stop();
    void _set_paused(bool paused);
    int _bus_index(AudioServer &server) const;

    std::shared_ptr<const AudioStream> _stream;
    std::string _bus = "Master";
    float _volume_db = 0.0f;
    bool _loop = false;
    AudioServer::VoiceId _voice = 0;
};

class AudioStreamPlayer : public Node, public AudioPlayerVoice {
public:
    Signal<> finished;

    AudioStreamPlayer();
    ~AudioStreamPlayer() override;

    // From the start (or `from_seconds`); restarts a playing stream. Outside a tree, or with no
    // stream or no audio server, nothing plays.
    void play(double from_seconds = 0.0);
    void stop();

    const char *class_name() const override { return "AudioStreamPlayer"; }

protected:
    void _notification(int what) override;
};

class AudioStreamPlayer3D : public Node3D, public AudioPlayerVoice {
public:
    Signal<> finished;

    AudioStreamPlayer3D();
    ~AudioStreamPlayer3D() override;

    void play(double from_seconds = 0.0);
    void stop();

    // Distance at which the level is the player's own; closer is louder, up to `max_db`.
    void set_unit_size(float metres) { _unit_size = metres > 0.001f ? metres : 0.001f; }
    float unit_size() const { return _unit_size; }
    void set_max_db(float db) { _max_db = db; }
    float max_db() const { return _max_db; }
    // Silent beyond this distance; 0 for no cut-off.
    void set_max_distance(float metres) { _max_distance = metres < 0.0f ? 0.0f : metres; }
    float max_distance() const { return _max_distance; }

    // Where the listener hears this player from now (without a camera: not at all).
    AudioServer::Spatial compute_spatial() const;

    const char *class_name() const override { return "AudioStreamPlayer3D"; }

protected:
    void _notification(int what) override;
    void _process(double delta) override;

private:
    float _unit_size = 10.0f;
    float _max_db = 3.0f;
    float _max_distance = 0.0f;
};

}  // namespace engine

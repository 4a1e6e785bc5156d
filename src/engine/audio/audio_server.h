// The mixer: the buses "Master", "Music" and "SFX" (Music and SFX send to Master), each with a
// level in dB and a mute, and the voices that play into them. Mixes on the SDL audio thread, or,
// with the null output, on the caller's thread at the pace of `update()` (the main loop's
// clock), recording every playback so that headless runs can be inspected.
// Every public function is safe to call from the main thread while the device mixes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/math/vector3.h"

namespace engine {

class SceneTree;

class AudioServer {
public:
    static constexpr int MIX_RATE = 44100;
    static constexpr float SILENCE_DB = -80.0f;  // at or below: no sound at all

    using VoiceId = uint64_t;

    // What a playback looked like when it started, and when it stopped.
    struct PlaybackRecord {
        VoiceId voice = 0;
        std::string stream_path;
        std::string bus;
        float volume_db = 0.0f;      // the player's level
        float bus_volume_db = 0.0f;  // its bus at the start
        bool bus_mute = false;
        float master_volume_db = 0.0f;
        bool master_mute = false;
        double start_time = 0.0;
        double stop_time = -1.0;  // -1 while it plays
        bool finished = false;    // ran to its end rather than being stopped
        bool positional = false;
        Vector3 position;
        float attenuation_db = 0.0f;
        bool audible = true;  // false beyond a positional player's cut-off
    };

    // Positional state of a voice, as its player computes it each frame.
    struct Spatial {
        Vector3 position;
        float attenuation_db = 0.0f;
        float pan = 0.0f;  // -1 left .. +1 right
        bool audible = true;
    };

    AudioServer();
    ~AudioServer();

    // The server made last and still alive (the one players play on), or null.
    static AudioServer *get();

    // Runs `update` with `tree`'s clock in the tree's frame phase until detached or destroyed.
    void attach(SceneTree &tree);
    void detach();
    AudioServer(const AudioServer &) = delete;
    AudioServer &operator=(const AudioServer &) = delete;

    // Opens the system's audio device; false (and the null output stays) when there is none.
    bool open_device();
    void close_device();
    bool uses_device() const;

    int get_bus_count() const;
    int get_bus_index(const std::string &name) const;  // -1 when there is no such bus
    std::string get_bus_name(int bus) const;
    std::string get_bus_send(int bus) const;  // "" for Master
    void set_bus_volume_db(int bus, float db);
    float get_bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;
    // The loudest sample each bus put out (after its level and mute) during the last mix.
    float get_bus_peak(int bus) const;

    // Starts a voice at `from_seconds`. `on_finished` runs on the main thread, inside
    // `update()`, once the stream has played to its end (never for a looping voice or a stop).
    // 0 when the stream cannot be played.
    VoiceId play(const std::shared_ptr<const AudioStream> &stream, int bus, float volume_db,
                 double from_seconds = 0.0, bool loop = false,
                 std::function<void()> on_finished = {});
    // One-shot effect on a bus named by text; "SFX", else "Master", when that bus is missing.
    VoiceId play_on_named_bus(const std::shared_ptr<const AudioStream> &stream,
                              const std::string &bus, float volume_db);
    void stop(VoiceId voice);
    bool is_playing(VoiceId voice) const;  // started, not stopped, not finished (pause counts)
    void set_paused(VoiceId voice, bool paused);
    bool is_paused(VoiceId voice) const;
    void set_volume_db(VoiceId voice, float db);
    void set_bus(VoiceId voice, int bus);
    void set_spatial(VoiceId voice, const Spatial &spatial);
    double get_position(VoiceId voice) const;  // seconds into the stream
    int active_voice_count() const;

    // Main loop: with the null output, mixes everything due up to `now_seconds`; with either,
    // runs the finished callbacks of voices that ended.
    void update(double now_seconds);

    // Adds `frames` stereo frames of the mix to `stereo` (zeroed first). The audio callback
    // and the null output call it; benches call it directly.
    void mix(float *stereo, int frames);

    const std::vector<PlaybackRecord> &records() const { return _records; }
    void clear_records() { _records.clear(); }

    static float db_to_linear(float db);
    static float linear_to_db(float linear);

private:
    struct Bus;
    struct Voice;

    void _mix_locked(float *stereo, int frames);
    Voice *_find(VoiceId id);
    const Voice *_find(VoiceId id) const;
    PlaybackRecord *_record(VoiceId id);
    static void _device_callback(void *self, uint8_t *stream, int length);

    mutable std::mutex _mutex;
    std::vector<Bus> _buses;
    std::vector<std::unique_ptr<Voice>> _voices;
    std::vector<std::function<void()>> _finished;  // collected while mixing, run in update()
    std::vector<VoiceId> _ended;
    std::vector<PlaybackRecord> _records;
    VoiceId _next_id = 1;
    double _now = 0.0;
    int64_t _mixed_frames = 0;
    uint32_t _device = 0;
    std::vector<float> _scratch;
    SceneTree *_tree = nullptr;
    uint64_t _hook = 0;
};

}  // namespace engine

/*
 * Mixes voices through buses into one stereo float stream, on SDL's audio thread while a device is
 * open and otherwise from `update()`, in blocks that follow the clock. `play()` prepares a decoder
 * and adds a voice; each mix resamples the voices into their bus buffers, then folds every bus
 * into the one it sends to. A voice that runs out is only queued in `_ended`; `update()` later
 * removes it and runs its callback. `_mutex` is not recursive: `_find`, `_record` and
 * `_mix_locked` expect it held, and callbacks run after it is released.
 */
#include "engine/audio/audio_server.h"

#include "engine/core/scene_tree.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

struct AudioServer::Bus {
    std::string name;
    // Index of the bus that receives this one's output; -1 writes straight to the final mix.
    int send = -1;
    float volume_db = 0.0f;
    bool mute = false;
    float peak = 0.0f;
    // Interleaved stereo, cleared and refilled by each mix.
    std::vector<float> buffer;
};

struct AudioServer::Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioStream> stream;
    std::unique_ptr<AudioStreamPlayback> playback;
    int bus = 0;
    float volume_db = 0.0f;
    bool loop = false;
    bool paused = false;
    // Set once by `render()`. The voice then stays in the list, skipped by the mixer, until
    // `update()` or `stop()` removes it.
    bool ended = false;
    Spatial spatial;
    std::function<void()> on_finished;
    // Resampling from the stream's rate: the two source frames around the read position.
    double step = 1.0;
    // Position between `prev` and `next`, kept below 1 from one output frame to the next.
    double frac = 0.0;
    float prev[2] = {0, 0};
    float next[2] = {0, 0};
    bool primed = false;
    int64_t source_frames = 0;  // source frames consumed since the last seek

    // One source frame; false at the end of a non-looping stream.
    bool pull(float out[2]) {
        if (playback->read(out, 1) == 1) {
            ++source_frames;
            return true;
        }
        // A loop rewinds and tries one read only, so a stream that yields nothing even at its
        // start ends the voice instead of spinning here.
        if (!loop || !playback->seek(0.0)) return false;
        source_frames = 0;
        if (playback->read(out, 1) != 1) return false;
        ++source_frames;
        return true;
    }

    // Adds `frames` output frames into `target` with the given gains; marks the voice ended.
    void render(float *target, int frames, float gain_l, float gain_r) {
        // Interpolation needs two source frames, so the first render reads both. An empty stream
        // ends at once; a stream of a single frame fades to silence.
        if (!primed) {
            if (!pull(prev)) {
                ended = true;
                return;
            }
            if (!pull(next)) next[0] = next[1] = 0.0f;
            primed = true;
        }
        for (int i = 0; i < frames; ++i) {
            float t = float(frac);
            target[2 * i] += (prev[0] + (next[0] - prev[0]) * t) * gain_l;
            target[2 * i + 1] += (prev[1] + (next[1] - prev[1]) * t) * gain_r;
            frac += step;
            // Steps over as many source frames as the output frame covered. At a step of 0.5 a new
            // one is read every second output frame; at a step of 2 two are read each time, and
            // the first is skipped.
            while (frac >= 1.0) {
                frac -= 1.0;
                prev[0] = next[0];
                prev[1] = next[1];
                if (!pull(next)) {
                    // The first failed read still leaves the last real frame in `prev`, so silence
                    // goes into `next` and the sound slides to zero. The second failure means that
                    // frame has been played too, and the voice ends, leaving the rest of the block
                    // untouched.
                    if (ended_pending) {
                        ended = true;
                        return;
                    }
                    ended_pending = true;
                    next[0] = next[1] = 0.0f;
                }
            }
        }
    }
    bool ended_pending = false;

    // Seconds into the stream. At 44100 Hz with 22052 frames consumed and `frac` 0, the result is
    // 22050 / 44100 = 0.5. The clamp matters just after a loop, when the count has restarted and
    // taking off two would go below zero.
    double position() const {
        int rate = playback->sample_rate();
        // `prev` is the frame being played; two were read ahead when priming.
        int64_t played = std::max<int64_t>(0, source_frames - (primed ? 2 : 0));
        return rate > 0 ? (double(played) + frac) / rate : 0.0;
    }
};

// Amplitude ratio for a level: 0 dB gives 1, -20 dB gives 0.1, and `SILENCE_DB` or lower gives
// exactly 0.
float AudioServer::db_to_linear(float db) {
    return db <= SILENCE_DB ? 0.0f : std::pow(10.0f, db / 20.0f);
}

// Zero and negative input skip the logarithm, and very small values are clamped: 0.00001 would be
// -100 dB and comes back as -80.
float AudioServer::linear_to_db(float linear) {
    return linear <= 0.0f ? SILENCE_DB : std::max(SILENCE_DB, 20.0f * std::log10(linear));
}

namespace {
// Live servers in the order they were made (main thread only).
std::vector<AudioServer *> &live_servers() {
    static std::vector<AudioServer *> servers;
    return servers;
}
}  // namespace

// Servers are erased by value when destroyed, so after the newest one goes the one made before it
// becomes current again.
AudioServer *AudioServer::get() {
    return live_servers().empty() ? nullptr : live_servers().back();
}

// Detaching first keeps one hook at most. The hook captures `this` and the tree pointer, so the
// tree must still exist when `detach()` runs.
void AudioServer::attach(SceneTree &tree) {
    detach();
    _tree = &tree;
    _hook = tree.add_process_hook([this](double) { update(_tree->clock().seconds()); });
}

void AudioServer::detach() {
    if (_tree) _tree->remove_hook(_hook);
    _tree = nullptr;
    _hook = 0;
}

// Both effect and music buses send to index 0. The mixer relies on every send pointing to a lower
// index than the bus itself.
AudioServer::AudioServer() {
    live_servers().push_back(this);
    _buses.resize(3);
    _buses[0].name = "Master";
    _buses[1].name = "Music";
    _buses[1].send = 0;
    _buses[2].name = "SFX";
    _buses[2].send = 0;
}

// The hook goes first so that no further `update()` arrives, and closing the device waits for the
// audio callback before the members it uses are destroyed.
AudioServer::~AudioServer() {
    detach();
    std::erase(live_servers(), this);
    close_device();
}

bool AudioServer::open_device() {
    if (_device) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = _device_callback;
    want.userdata = this;
    // No format changes are allowed, so SDL converts where needed and the callback can count on
    // stereo floats at `MIX_RATE`. A buffer of 1024 frames lasts about 23 ms.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) return false;
    {
        // SDL opens devices paused, so `_device` is set before the first callback. From then on
        // `update()` leaves the mixing to the audio thread.
        std::lock_guard lock(_mutex);
        _device = id;
    }
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioServer::close_device() {
    uint32_t id;
    {
        std::lock_guard lock(_mutex);
        id = _device;
    }
    if (!id) return;
    // Closing waits for a running callback, so the lock must not be held here.
    SDL_CloseAudioDevice(id);
    // `_device` stays set until the close is done, so `update()` does not start mixing while the
    // callback may still run.
    std::lock_guard lock(_mutex);
    _device = 0;
}

bool AudioServer::uses_device() const {
    std::lock_guard lock(_mutex);
    return _device != 0;
}

void AudioServer::_device_callback(void *self, uint8_t *stream, int length) {
    auto *server = static_cast<AudioServer *>(self);
    // SDL gives the length in bytes and a stereo float frame takes 8, so 8192 bytes are 1024
    // frames.
    server->mix(reinterpret_cast<float *>(stream), length / int(2 * sizeof(float)));
}

int AudioServer::get_bus_count() const {
    std::lock_guard lock(_mutex);
    return int(_buses.size());
}

int AudioServer::get_bus_index(const std::string &name) const {
    std::lock_guard lock(_mutex);
    for (size_t i = 0; i < _buses.size(); ++i)
        if (_buses[i].name == name) return int(i);
    return -1;
}

std::string AudioServer::get_bus_name(int bus) const {
    std::lock_guard lock(_mutex);
    return bus >= 0 && bus < int(_buses.size()) ? _buses[bus].name : std::string();
}

std::string AudioServer::get_bus_send(int bus) const {
    std::lock_guard lock(_mutex);
    if (bus < 0 || bus >= int(_buses.size()) || _buses[bus].send < 0) return {};
    return _buses[_buses[bus].send].name;
}

void AudioServer::set_bus_volume_db(int bus, float db) {
    std::lock_guard lock(_mutex);
    // NaN is refused because it would spread through the gain into every sample of the bus. An
    // index out of range is ignored.
    if (bus >= 0 && bus < int(_buses.size()) && !std::isnan(db)) _buses[bus].volume_db = db;
}

float AudioServer::get_bus_volume_db(int bus) const {
    std::lock_guard lock(_mutex);
    return bus >= 0 && bus < int(_buses.size()) ? _buses[bus].volume_db : 0.0f;
}

void AudioServer::set_bus_mute(int bus, bool mute) {
    std::lock_guard lock(_mutex);
    if (bus >= 0 && bus < int(_buses.size())) _buses[bus].mute = mute;
}

bool AudioServer::is_bus_mute(int bus) const {
    std::lock_guard lock(_mutex);
    return bus >= 0 && bus < int(_buses.size()) && _buses[bus].mute;
}

float AudioServer::get_bus_peak(int bus) const {
    std::lock_guard lock(_mutex);
    return bus >= 0 && bus < int(_buses.size()) ? _buses[bus].peak : 0.0f;
}

// The decoder is created and moved to its start before the lock is taken, so the audio thread does
// not wait for that work. Returns 0 without adding a voice or a record when there is no stream, no
// usable playback, or the seek fails.
AudioServer::VoiceId AudioServer::play(const std::shared_ptr<const AudioStream> &stream, int bus,
                                       float volume_db, double from_seconds, bool loop,
                                       std::function<void()> on_finished) {
    if (!stream) return 0;
    auto playback = stream->new_playback();
    if (!playback || playback->sample_rate() <= 0) return 0;
    if (from_seconds > 0.0 && !playback->seek(from_seconds)) return 0;
    auto voice = std::make_unique<Voice>();
    voice->stream = stream;
    voice->playback = std::move(playback);
    voice->volume_db = volume_db;
    voice->loop = loop;
    voice->on_finished = std::move(on_finished);
    // Source frames per output frame: a 22050 Hz stream gives 0.5, one at 88200 Hz gives 2.
    voice->step = double(voice->playback->sample_rate()) / MIX_RATE;
    // Counting begins at the seek point so that `position()` reports time from the start of the
    // stream.
    voice->source_frames = int64_t(std::max(0.0, from_seconds) * voice->playback->sample_rate());

    std::lock_guard lock(_mutex);
    // An unknown bus falls back to Master.
    voice->bus = bus >= 0 && bus < int(_buses.size()) ? bus : 0;
    // Ids start at 1, which leaves 0 free to mean failure.
    voice->id = _next_id++;
    PlaybackRecord record;
    record.voice = voice->id;
    record.stream_path = stream->path();
    record.bus = _buses[voice->bus].name;
    record.volume_db = volume_db;
    record.bus_volume_db = _buses[voice->bus].volume_db;
    record.bus_mute = _buses[voice->bus].mute;
    record.master_volume_db = _buses[0].volume_db;
    record.master_mute = _buses[0].mute;
    // `_now` is the time of the latest update or mixed block, not of this call.
    record.start_time = _now;
    _records.push_back(record);
    VoiceId id = voice->id;
    _voices.push_back(std::move(voice));
    return id;
}

AudioServer::VoiceId AudioServer::play_on_named_bus(
    const std::shared_ptr<const AudioStream> &stream, const std::string &bus, float volume_db) {
    // Each lookup takes and releases the lock itself, so it must not be held here.
    int index = get_bus_index(bus);
    if (index < 0) index = get_bus_index("SFX");
    if (index < 0) index = 0;
    return play(stream, index, volume_db);
}

AudioServer::Voice *AudioServer::_find(VoiceId id) {
    for (auto &v : _voices)
        if (v->id == id) return v.get();
    return nullptr;
}

const AudioServer::Voice *AudioServer::_find(VoiceId id) const {
    for (auto &v : _voices)
        if (v->id == id) return v.get();
    return nullptr;
}

// Searches from the newest record, where a live voice is most likely found. Null is possible
// because records can be cleared while voices play. The pointer holds only until `_records`
// changes.
AudioServer::PlaybackRecord *AudioServer::_record(VoiceId id) {
    for (auto it = _records.rbegin(); it != _records.rend(); ++it)
        if (it->voice == id) return &*it;
    return nullptr;
}

void AudioServer::stop(VoiceId id) {
    std::unique_ptr<Voice> removed;  // its decoder is freed outside the lock
    std::lock_guard lock(_mutex);
    auto it = std::find_if(_voices.begin(), _voices.end(), [&](auto &v) { return v->id == id; });
    if (it == _voices.end()) return;
    removed = std::move(*it);
    _voices.erase(it);
    // The test keeps a stop time that was already written. `finished` stays as it is, and
    // `on_finished` is dropped with the voice.
    if (auto *r = _record(id); r && r->stop_time < 0) r->stop_time = _now;
}

bool AudioServer::is_playing(VoiceId id) const {
    std::lock_guard lock(_mutex);
    const Voice *v = _find(id);
    // Turns false as soon as the mix exhausts the stream, which can be before `update()` runs the
    // finished callback.
    return v && !v->ended;
}

void AudioServer::set_paused(VoiceId id, bool paused) {
    std::lock_guard lock(_mutex);
    if (Voice *v = _find(id)) v->paused = paused;
}

bool AudioServer::is_paused(VoiceId id) const {
    std::lock_guard lock(_mutex);
    const Voice *v = _find(id);
    return v && v->paused;
}

void AudioServer::set_volume_db(VoiceId id, float db) {
    std::lock_guard lock(_mutex);
    if (Voice *v = _find(id)) v->volume_db = db;
}

void AudioServer::set_bus(VoiceId id, int bus) {
    std::lock_guard lock(_mutex);
    // Unlike `play()`, an invalid bus here keeps the current one.
    if (Voice *v = _find(id); v && bus >= 0 && bus < int(_buses.size())) v->bus = bus;
}

void AudioServer::set_spatial(VoiceId id, const Spatial &spatial) {
    std::lock_guard lock(_mutex);
    Voice *v = _find(id);
    if (!v) return;
    v->spatial = spatial;
    // The record mirrors the latest spatial state, so it still shows where the sound was after the
    // voice is gone.
    if (auto *r = _record(id)) {
        r->positional = true;
        r->position = spatial.position;
        r->attenuation_db = spatial.attenuation_db;
        r->audible = spatial.audible;
    }
}

double AudioServer::get_position(VoiceId id) const {
    std::lock_guard lock(_mutex);
    const Voice *v = _find(id);
    return v ? v->position() : 0.0;
}

int AudioServer::active_voice_count() const {
    std::lock_guard lock(_mutex);
    // Counts paused voices, and ended ones that `update()` has not yet removed.
    return int(_voices.size());
}

void AudioServer::mix(float *stereo, int frames) {
    std::lock_guard lock(_mutex);
    _mix_locked(stereo, frames);
}

// Needs `_mutex` held. Overwrites `stereo` with `frames` frames and leaves ended voices in
// `_ended` for `update()`.
void AudioServer::_mix_locked(float *stereo, int frames) {
    std::memset(stereo, 0, sizeof(float) * 2 * size_t(frames));
    for (auto &bus : _buses) {
        bus.buffer.assign(size_t(frames) * 2, 0.0f);
        bus.peak = 0.0f;
    }
    for (auto &v : _voices) {
        if (v->ended || v->paused) continue;
        float gain = db_to_linear(v->volume_db + v->spatial.attenuation_db);
        if (!v->spatial.audible) gain = 0.0f;
        // Panning only lowers the far side: a pan of 0.5 gives left 0.5 and right 1, while the
        // centre keeps both at full gain.
        float pan = std::clamp(v->spatial.pan, -1.0f, 1.0f);
        float gain_l = gain * std::min(1.0f, 1.0f - pan);
        float gain_r = gain * std::min(1.0f, 1.0f + pan);
        // A silent voice still advances, so that it stays in time with the others.
        v->render(_buses[v->bus].buffer.data(), frames, gain_l, gain_r);
        if (v->ended) _ended.push_back(v->id);
    }
    // Sends run from the last bus to the first: every bus sends to one before it.
    for (int b = int(_buses.size()) - 1; b >= 0; --b) {
        auto &bus = _buses[b];
        float gain = bus.mute ? 0.0f : db_to_linear(bus.volume_db);
        float *target = bus.send >= 0 ? _buses[bus.send].buffer.data() : stereo;
        for (size_t i = 0; i < bus.buffer.size(); ++i) {
            float s = bus.buffer[i] * gain;
            // Taken after level and mute, so a muted bus shows 0. Master's buffer already holds
            // what the other buses sent, since it comes last.
            bus.peak = std::max(bus.peak, std::fabs(s));
            target[i] += s;
        }
    }
}

void AudioServer::update(double now_seconds) {
    // Both lists outlive the locked block, so callbacks run and decoders are freed without holding
    // up the audio thread.
    std::vector<std::function<void()>> callbacks;
    std::vector<std::unique_ptr<Voice>> removed;
    {
        std::lock_guard lock(_mutex);
        if (!_device) {
            // Total frames that should exist by now. At 0.5 s from zero that is 22050, mixed as 21
            // blocks of 1024 and one of 546.
            int64_t due = int64_t(std::llround(now_seconds * MIX_RATE));
            if (due < _mixed_frames) _mixed_frames = due;  // the clock was reset
            while (_mixed_frames < due) {
                int n = int(std::min<int64_t>(due - _mixed_frames, 1024));
                _scratch.resize(size_t(n) * 2);
                // Each block is stamped with the time its mix reaches, so stop times fall
                // inside the frame that ended them.
                _now = double(_mixed_frames + n) / MIX_RATE;
                _mix_locked(_scratch.data(), n);
                _mixed_frames += n;
                for (VoiceId id : _ended)
                    if (auto *r = _record(id); r && r->stop_time < 0) {
                        // `_ended` keeps its entries across blocks, so the test on the stop time
                        // preserves the stamp of the block in which each voice ran out.
                        r->stop_time = _now;
                        r->finished = true;
                    }
            }
        }
        _now = now_seconds;
        for (VoiceId id : _ended) {
            auto it =
                std::find_if(_voices.begin(), _voices.end(), [&](auto &v) { return v->id == id; });
            // The voice may have been stopped after it ran out, in which case its callback does
            // not run.
            if (it == _voices.end()) continue;
            // With a device open the loop above did not run, so the end is stamped with the time
            // of this update.
            if (auto *r = _record(id); r && r->stop_time < 0) {
                r->stop_time = _now;
                r->finished = true;
            }
            if ((*it)->on_finished) callbacks.push_back(std::move((*it)->on_finished));
            removed.push_back(std::move(*it));
            _voices.erase(it);
        }
        _ended.clear();
    }
    // Outside the lock: a callback may start the next track.
    for (auto &callback : callbacks) callback();
}

}  // namespace engine

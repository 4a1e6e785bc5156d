/*
 * Connects player nodes to voices on the AudioServer. AudioPlayerVoice keeps the settings and the
 * id of the current voice, where 0 means none, and both players start, stop and pause through it.
 * Each play() passes a completion callback that compares voice ids, so the end of a replaced voice
 * is ignored. The 3D player also computes its level and panning relative to the listener and sends
 * them again on every processed frame.
 */
#include "engine/audio/audio_stream_player.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"

namespace engine {

// ---- shared voice ----

void AudioPlayerVoice::set_stream(std::shared_ptr<const AudioStream> stream) {
    // The old voice ends with its stream; the new one stays silent until play() is called.
    _stop();
    _stream = std::move(stream);
}

// The level is stored for later voices and also applied to a running one.
void AudioPlayerVoice::set_volume_db(float db) {
    _volume_db = db;
    if (auto *server = AudioServer::get(); server && _voice) server->set_volume_db(_voice, db);
}

void AudioPlayerVoice::set_bus(const std::string &bus) {
    _bus = bus;
    if (auto *server = AudioServer::get(); server && _voice)
        server->set_bus(_voice, _bus_index(*server));
}

// Looked up by name at each use; an unknown name falls back to bus 0.
int AudioPlayerVoice::_bus_index(AudioServer &server) const {
    int index = server.get_bus_index(_bus);
    return index < 0 ? 0 : index;
}

bool AudioPlayerVoice::is_playing() const {
    auto *server = AudioServer::get();
    return server && _voice && server->is_playing(_voice);
}

double AudioPlayerVoice::playback_position() const {
    auto *server = AudioServer::get();
    return server && _voice ? server->get_position(_voice) : 0.0;
}

// Stops the current voice first, so a player has at most one that it tracks. On failure `_voice`
// is 0. Level, bus and loop are read here, and a later set_loop() takes effect at the next start.
bool AudioPlayerVoice::_start(double from_seconds, bool paused, std::function<void()> done) {
    _stop();
    auto *server = AudioServer::get();
    if (!_stream || !server) return false;
    _voice = server->play(_stream, _bus_index(*server), _volume_db, std::max(0.0, from_seconds),
                          _loop, std::move(done));
    if (!_voice) {
        log_warning("Unable to play %s", _stream->path());
        return false;
    }
    if (paused) server->set_paused(_voice, true);
    return true;
}

void AudioPlayerVoice::_stop() {
    if (auto *server = AudioServer::get(); server && _voice) server->stop(_voice);
    // Clearing the id also makes a completion callback still on its way fail its comparison.
    _voice = 0;
}

void AudioPlayerVoice::_set_paused(bool paused) {
    if (auto *server = AudioServer::get(); server && _voice) server->set_paused(_voice, paused);
}

// ---- plain player ----

AudioStreamPlayer::AudioStreamPlayer() {
    set_name("AudioStreamPlayer");
}

AudioStreamPlayer::~AudioStreamPlayer() {
    _stop();
}

void AudioStreamPlayer::play(double from_seconds) {
    if (!is_inside_tree()) return;
    WeakRef<AudioStreamPlayer> self(this);
    // The voice id is known only after _start() returns, so the callback shares this cell and
    // reads the id from it later. If voice 7 ends just as play() starts voice 8, its callback
    // finds 8 instead of 7 and emits nothing. The weak reference covers a node that is gone by
    // then.
    auto started = std::make_shared<AudioServer::VoiceId>(0);
    _start(from_seconds, !can_process(), [self, started] {
        AudioStreamPlayer *p = self.get();
        if (!p || p->_voice != *started) return;  // replaced or stopped meanwhile
        p->_voice = 0;
        p->finished.emit();
    });
    *started = _voice;
}

void AudioStreamPlayer::stop() {
    _stop();
}

void AudioStreamPlayer::_notification(int what) {
    switch (what) {
        case NOTIFICATION_PAUSED:
        case NOTIFICATION_UNPAUSED:
            // Asks can_process() instead of trusting the notification, since the process mode may
            // let this node run on during a pause.
            _set_paused(!can_process());
            break;
        case NOTIFICATION_EXIT_TREE:
            _stop();
            break;
        default:
            break;
    }
}

// ---- positional player ----

AudioStreamPlayer3D::AudioStreamPlayer3D() {
    set_name("AudioStreamPlayer3D");
}

AudioStreamPlayer3D::~AudioStreamPlayer3D() {
    _stop();
}

void AudioStreamPlayer3D::play(double from_seconds) {
    if (!is_inside_tree()) return;
    WeakRef<AudioStreamPlayer3D> self(this);
    auto started = std::make_shared<AudioServer::VoiceId>(0);
    if (!_start(from_seconds, !can_process(), [self, started] {
            AudioStreamPlayer3D *p = self.get();
            if (!p || p->_voice != *started) return;
            p->_voice = 0;
            // Switched off before the signal, so a handler that calls play() again keeps the
            // processing it has just turned on.
            p->set_process(false);
            p->finished.emit();
        }))
        return;
    *started = _voice;
    // Placed before its first sample is mixed, then followed every frame.
    if (auto *server = AudioServer::get()) server->set_spatial(_voice, compute_spatial());
    set_process(true);
}

void AudioStreamPlayer3D::stop() {
    _stop();
    set_process(false);
}

AudioServer::Spatial AudioStreamPlayer3D::compute_spatial() const {
    AudioServer::Spatial s;
    s.position = global_position();
    const AudioListenerHost *host = AudioListenerHost::find_for(this);
    std::optional<Transform3D> heard_from = host ? host->audio_listener_transform() : std::nullopt;
    // With no listener there is nothing to measure against, so the sound is inaudible.
    if (!heard_from) {
        s.audible = false;
        return s;
    }
    const Transform3D &listener = *heard_from;
    // In the listener's own space x is the sideways offset, which the panning uses below.
    Vector3 local = listener.xform_inv(s.position);
    float distance = local.length();
    if (_max_distance > 0.0f && distance > _max_distance) {
        s.audible = false;
        s.attenuation_db = AudioServer::SILENCE_DB;
        return s;
    }
    // At `_unit_size` the ratio is 1 and the gain 0 dB. The lower bound on distance avoids
    // dividing by zero at the listener's position.
    float gain_db = AudioServer::linear_to_db(_unit_size / std::max(distance, 1e-4f));
    // The ceiling applies to player level and distance gain together; the level is then taken off
    // again, as the voice already has it. Level -6, gain 12 and ceiling 3: the sum 6 is cut to 3,
    // and 9 is passed on.
    s.attenuation_db = std::min(_volume_db + gain_db, _max_db) - _volume_db;
    // Half-way panning at most: a sound straight to the side is still heard by both ears.
    s.pan = distance > 1e-4f ? std::clamp(local.x / distance, -1.0f, 1.0f) * 0.5f : 0.0f;
    return s;
}

void AudioStreamPlayer3D::_process(double) {
    if (auto *server = AudioServer::get(); server && _voice)
        server->set_spatial(_voice, compute_spatial());
}

void AudioStreamPlayer3D::_notification(int what) {
    switch (what) {
        case NOTIFICATION_PAUSED:
        case NOTIFICATION_UNPAUSED:
            _set_paused(!can_process());
            break;
        case NOTIFICATION_EXIT_TREE:
            // Uses this class's stop(), which also ends the per-frame updates.
            stop();
            break;
        default:
            break;
    }
}

}  // namespace engine

#include "engine/audio/video_stream_player.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {

VideoStreamPlayer::VideoStreamPlayer() {
    set_name("VideoStreamPlayer");
}

VideoStreamPlayer::~VideoStreamPlayer() {
    stop();
}

void VideoStreamPlayer::set_stream(std::shared_ptr<const VideoStreamTheora> film) {
    stop();
    _film = std::move(film);
    _frame = Image();
    _frame_index = -1;
}

void VideoStreamPlayer::set_volume_db(float db) {
    _volume_db = db;
    if (auto *server = AudioServer::get(); server && _voice) server->set_volume_db(_voice, db);
}

void VideoStreamPlayer::_start_worker() {
    _stop_worker();
    {
        std::lock_guard lock(_mutex);
        _queue.clear();
        _worker_stop = false;
        _worker_done = false;
    }
    auto film = _film;
    _worker = std::thread([this, film] {
        VideoStreamTheora::Decoder decoder(film);
        for (;;) {
            Decoded d;
            bool more = decoder.next(d.picture, d.index);
            std::unique_lock lock(_mutex);
            if (!more) {
                _worker_done = true;
                _changed.notify_all();
                return;
            }
            _changed.wait(lock, [&] { return _worker_stop || _queue.size() < FRAMES_AHEAD; });
            if (_worker_stop) return;
            _queue.push_back(std::move(d));
            _changed.notify_all();
        }
    });
}

void VideoStreamPlayer::_stop_worker() {
    {
        std::lock_guard lock(_mutex);
        _worker_stop = true;
        _changed.notify_all();
    }
    if (_worker.joinable()) _worker.join();
}

bool VideoStreamPlayer::_take(Decoded &out) {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return !_queue.empty() || _worker_done || _worker_stop; });
    if (_queue.empty()) return false;
    out = std::move(_queue.front());
    _queue.pop_front();
    _changed.notify_all();
    return true;
}

void VideoStreamPlayer::play() {
    stop();
    if (!_film || !is_inside_tree()) return;
    _start_worker();
    _position = 0.0;
    _playing = true;
    _paused = false;
    Decoded first;
    if (_take(first)) {
        _frame = std::move(first.picture);
        _frame_index = first.index;
        frame_changed.emit();
    }
    if (auto *server = AudioServer::get(); server && _film->sound()) {
        int bus = server->get_bus_index(_bus);
        _voice = server->play(_film->sound(), bus < 0 ? 0 : bus, _volume_db);
        _sync_sound_pause();
    }
    set_process(true);
}

void VideoStreamPlayer::stop() {
    _stop_worker();
    if (auto *server = AudioServer::get(); server && _voice) server->stop(_voice);
    _voice = 0;
    _playing = false;
    _paused = false;
    set_process(false);
}

void VideoStreamPlayer::set_paused(bool paused) {
    _paused = paused;
    _sync_sound_pause();
}

void VideoStreamPlayer::_sync_sound_pause() {
    if (auto *server = AudioServer::get(); server && _voice)
        server->set_paused(_voice, _paused || !can_process());
}

void VideoStreamPlayer::_process(double delta) {
    if (!_playing || _paused || !_film) return;
    _position += delta;
    // The picture whose time has come: frame n shows from n / fps.
    int due = int(std::floor(_position * _film->fps() + 1e-9));
    bool ended = false;
    const int shown = _frame_index;
    while (_frame_index < due) {
        Decoded next;
        if (!_take(next)) {
            ended = true;
            break;
        }
        _frame = std::move(next.picture);
        _frame_index = next.index;
    }
    if (_frame_index != shown) frame_changed.emit();
    if (ended || _position + 1e-9 >= _film->length_seconds()) {
        // The last picture stays on screen; the sound may still run out its last samples.
        _stop_worker();
        _playing = false;
        set_process(false);
        finished.emit();
    }
}

void VideoStreamPlayer::_notification(int what) {
    switch (what) {
        case NOTIFICATION_PAUSED:
        case NOTIFICATION_UNPAUSED:
            _sync_sound_pause();
            break;
        case NOTIFICATION_EXIT_TREE:
            stop();
            break;
        default:
            break;
    }
}

}  // namespace engine

/*
 * Shows a film by matching its pictures to the processed time, while worker jobs fill a short
 * queue in advance. play() starts decoding, waits for the first picture and then starts the sound;
 * _process() takes pictures from the queue as they fall due. `_mutex` guards the queue and the job
 * flags, and `_decoding` reserves the decoder for one job at a time. When the pool refuses a job,
 * the calling thread decodes instead.
 */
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
    // Waits out any earlier job, so the queue, flags and decoder can be replaced.
    _stop_worker();
    std::unique_lock lock(_mutex);
    _queue.clear();
    _worker_stop = false;
    _worker_done = false;
    _decoder = std::make_unique<VideoStreamTheora::Decoder>(_film);
    if (!_resume_decoding()) {
        // _decode_ahead() takes the mutex itself, so holding it here would deadlock.
        lock.unlock();
        _decode_ahead();
    }
}

// True also covers having nothing to start. Waiting for the old job with the mutex held does not
// hang: a job clears `_decoding` in its last locked section and needs the lock no more.
bool VideoStreamPlayer::_resume_decoding() {
    if (_decoding || _worker_stop || _worker_done || _queue.size() >= FRAMES_AHEAD) return true;
    // The last job has said it ended; let it return fully before its handle is dropped.
    if (_job) _job->wait();
    _decoding = true;
    _job = WorkerPool::shared().submit([this] { _decode_ahead(); }, WorkerPool::Priority::Low);
    return _job != nullptr;
}

void VideoStreamPlayer::_decode_ahead() {
    std::unique_lock lock(_mutex);
    while (!_worker_stop && !_worker_done && _queue.size() < FRAMES_AHEAD) {
        // Decoding runs unlocked, so _take() can remove pictures meanwhile. The stop flag is
        // checked again afterwards, and a picture finished after a stop is dropped.
        lock.unlock();
        Decoded d;
        const bool more = _decoder->next(d.picture, d.index);
        lock.lock();
        if (!more)
            _worker_done = true;
        else if (!_worker_stop)
            _queue.push_back(std::move(d));
        _changed.notify_all();
    }
    // Also clears the mark left by _resume_decoding() when the pool refused the job and the caller
    // decoded.
    _decoding = false;
    _changed.notify_all();
}

void VideoStreamPlayer::_stop_worker() {
    std::shared_ptr<const WorkerPool::Job> job;
    {
        std::lock_guard lock(_mutex);
        _worker_stop = true;
        _changed.notify_all();
        // The handle is moved out and waited for without the lock, because the job needs the mutex
        // to finish. Only then may the decoder go.
        job = std::move(_job);
    }
    // The running job ends with the picture it is decoding.
    if (job) job->wait();
    _decoder.reset();
}

bool VideoStreamPlayer::_take(Decoded &out) {
    std::unique_lock lock(_mutex);
    for (;;) {
        // Checked before the end flags, so pictures already queued are still shown after decoding
        // has finished.
        if (!_queue.empty()) break;
        if (_worker_done || _worker_stop) return false;
        if (!_resume_decoding()) {
            // The pool took no job: decode here rather than wait for nothing.
            lock.unlock();
            _decode_ahead();
            lock.lock();
            continue;
        }
        // Also wakes when a job ends without leaving a picture; the loop then decides between the
        // end of the film and a new job.
        _changed.wait(lock, [&] { return !_queue.empty() || !_decoding; });
    }
    out = std::move(_queue.front());
    _queue.pop_front();
    // Taking a picture freed a place, so refilling starts at once.
    if (!_resume_decoding()) {
        lock.unlock();
        _decode_ahead();
    }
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
    // Started after the first picture is ready, so the wait for it does not put the sound ahead.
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
    // Either the player's own pause or the tree's holds the sound, so lifting one keeps the other
    // in force.
    if (auto *server = AudioServer::get(); server && _voice)
        server->set_paused(_voice, _paused || !can_process());
}

void VideoStreamPlayer::_process(double delta) {
    if (!_playing || _paused || !_film) return;
    // At 25 fps, position 0.1 gives 2.5 and picture 2 is due. The tiny addition below keeps a sum
    // just short of 0.12 from missing picture 3.
    _position += delta;
    // The picture whose time has come: frame n shows from n / fps.
    int due = int(std::floor(_position * _film->fps() + 1e-9));
    bool ended = false;
    const int shown = _frame_index;
    // After a long frame this takes each overdue picture and keeps the last: going from 2 to 5
    // takes three but signals one change.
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
        // State is settled before `finished`, so a handler may call play() again.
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

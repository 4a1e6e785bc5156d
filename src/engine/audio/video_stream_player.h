// Plays a Theora film: pictures are decoded a few frames ahead and shown by the frame time the
// node is processed with (so the tree's pause holds it, and a manual clock drives it exactly);
// the sound track plays on a chosen bus and pauses with the picture. `finished` is emitted once
// the last frame has had its time.
//
// Decoding runs as low-priority jobs on the engine's worker pool, one at a time: a job decodes
// until FRAMES_AHEAD pictures wait and then returns its worker, and taking a picture starts the
// next one. Stopping (also on leaving the tree) lets the running job end its picture and waits
// for it, so no job outlives the player or its tree.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/audio/video_stream_theora.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/worker_pool.h"
#include "engine/io/image.h"

namespace engine {

class VideoStreamPlayer : public Node {
public:
    static constexpr size_t FRAMES_AHEAD = 4;

    Signal<> finished;
    // A new picture is in `frame()` (also the first one, on `play`).
    Signal<> frame_changed;

    VideoStreamPlayer();
    ~VideoStreamPlayer() override;

    void set_stream(std::shared_ptr<const VideoStreamTheora> film);
    const std::shared_ptr<const VideoStreamTheora> &stream() const { return _film; }
    void set_bus(const std::string &bus) { _bus = bus; }
    const std::string &bus() const { return _bus; }
    void set_volume_db(float db);
    float volume_db() const { return _volume_db; }

    // From the start; shows the first picture at once. Outside a tree nothing plays.
    void play();
    void stop();
    bool is_playing() const { return _playing; }
    void set_paused(bool paused);
    bool is_paused() const { return _paused; }

    double stream_position() const { return _position; }
    // The picture shown now and its number (-1 before the first).
    const Image &frame() const { return _frame; }
    int frame_index() const { return _frame_index; }
    int frame_width() const { return _film ? _film->width() : 0; }
    int frame_height() const { return _film ? _film->height() : 0; }
    AudioServer::VoiceId sound_voice() const { return _voice; }

    const char *class_name() const override { return "VideoStreamPlayer"; }

protected:
    void _process(double delta) override;
    void _notification(int what) override;

private:
    struct Decoded {
        int index = 0;
        Image picture;
    };
    void _start_worker();
    void _stop_worker();
    // Starts the next decoding job unless one runs, the film ended or decoding was stopped;
    // with `_mutex` held. False when the pool took no job: the caller decodes itself.
    bool _resume_decoding();
    // A decoding job: decodes until FRAMES_AHEAD pictures wait, the film ends or it is stopped.
    void _decode_ahead();
    // The next decoded picture, waiting for the decoder when it is behind; false at the end.
    bool _take(Decoded &out);
    void _sync_sound_pause();

    std::shared_ptr<const VideoStreamTheora> _film;
    std::string _bus = "Master";
    float _volume_db = 0.0f;
    bool _playing = false;
    bool _paused = false;
    double _position = 0.0;
    Image _frame;
    int _frame_index = -1;
    AudioServer::VoiceId _voice = 0;

    // Used by one decoding job at a time (`_decoding`), handed on under `_mutex`.
    std::unique_ptr<VideoStreamTheora::Decoder> _decoder;
    std::shared_ptr<const WorkerPool::Job> _job;  // the last job started
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Decoded> _queue;
    bool _decoding = false;  // a job is started and has not ended
    bool _worker_stop = false;
    bool _worker_done = false;
};

}  // namespace engine

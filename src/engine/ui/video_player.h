// Shows a film in the control's box: the film player runs as an internal child, and each new
// picture it shows is copied into one texture that a texture rect (also internal) draws, so the
// stretch modes are the texture rect's. The picture fills the box by default; without `expand`
// the film's size is the control's minimum size. Sound, pause and `finished` are the player's.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/video_stream_player.h"
#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "engine/ui/texture_rect.h"

namespace engine {

class VideoPlayer final : public Control {
public:
    Signal<> finished;

    VideoPlayer();
    const char *class_name() const override { return "VideoPlayer"; }

    void set_stream(std::shared_ptr<const VideoStreamTheora> film);
    const std::shared_ptr<const VideoStreamTheora> &stream() const { return _player->stream(); }
    void set_bus(const std::string &bus) { _player->set_bus(bus); }
    const std::string &bus() const { return _player->bus(); }
    void set_volume_db(float db) { _player->set_volume_db(db); }
    float volume_db() const { return _player->volume_db(); }

    void play() { _player->play(); }
    void stop() { _player->stop(); }
    bool is_playing() const { return _player->is_playing(); }
    void set_paused(bool paused) { _player->set_paused(paused); }
    bool is_paused() const { return _player->is_paused(); }
    double stream_position() const { return _player->stream_position(); }

    // The picture shown now (null before the first); it keeps its identity while the film's
    // size stays the same, its pixels and version change with each new picture.
    const std::shared_ptr<const Texture> &texture() const { return _shown; }

    void set_expand(bool expand);
    bool expand() const { return _expand; }
    void set_stretch_mode(TextureRect::StretchMode mode) { _picture->set_stretch_mode(mode); }
    TextureRect::StretchMode stretch_mode() const { return _picture->stretch_mode(); }

    VideoStreamPlayer *stream_player() const { return _player; }

protected:
    Vector2 _minimum_size() const override;

private:
    void _on_frame_changed();

    VideoStreamPlayer *_player = nullptr;
    TextureRect *_picture = nullptr;
    std::shared_ptr<Texture> _texture;
    std::shared_ptr<const Texture> _shown;
    bool _expand = true;
};

}  // namespace engine

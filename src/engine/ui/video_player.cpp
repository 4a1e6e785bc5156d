/*
 * Links a film player to a texture rect, both internal children of the control. The player's
 * frame_changed signal drives the picture: each non-empty frame goes into _texture, which _shown
 * hands out as const. Setting a stream drops both, so the next frame builds a new texture.
 */
#include "engine/ui/video_player.h"

namespace engine {

VideoPlayer::VideoPlayer() {
    _picture = add_child(std::make_unique<TextureRect>(), InternalMode::FRONT);
    _picture->set_name("Picture");
    _picture->set_mouse_filter(MouseFilter::Ignore);
    _picture->set_expand_mode(TextureRect::ExpandMode::IgnoreSize);
    _picture->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _player = add_child(std::make_unique<VideoStreamPlayer>(), InternalMode::FRONT);
    _player->frame_changed.connect(this, &VideoPlayer::_on_frame_changed);
    _player->finished.connect([this] { finished.emit(); });
}

void VideoPlayer::set_stream(std::shared_ptr<const VideoStreamTheora> film) {
    _player->set_stream(std::move(film));
    _texture.reset();
    _shown.reset();
    _picture->set_texture(nullptr);
    // Comes after the player has taken the new film, because _minimum_size reads the frame size
    // from the player.
    update_minimum_size();
}

void VideoPlayer::set_expand(bool expand) {
    _expand = expand;
    update_minimum_size();
}

Vector2 VideoPlayer::_minimum_size() const {
    if (_expand) return {};
    return Vector2(float(_player->frame_width()), float(_player->frame_height()));
}

void VideoPlayer::_on_frame_changed() {
    const Image &frame = _player->frame();
    if (frame.empty()) return;
    // Same size: refill the texture in place so the renderer only re-uploads it.
    if (_texture && _texture->get_width() == frame.width() &&
        _texture->get_height() == frame.height()) {
        _texture->set_pixels(frame.width(), frame.height(), frame.pixels());
        // The rect keeps the same texture pointer on this path, so it has to be told that the
        // pixels changed.
        _picture->queue_redraw();
        return;
    }
    _texture = Texture::from_image(frame);
    _shown = _texture;
    _picture->set_texture(_shown);
}

}  // namespace engine

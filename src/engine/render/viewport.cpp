/*
 * Decides whether a frame is due, configures the render target, renders the world or only its
 * background, and publishes the result. The target's colour texture is passed on through one
 * Texture object, so holders of that pointer see later frames too. Reading an image back works
 * from the target and is refused until a frame was drawn.
 */
#include "engine/render/viewport.h"

#include <algorithm>

namespace engine {

Viewport::Viewport() : _world(std::make_shared<World3D>()), _texture(std::make_shared<Texture>()) {}

Viewport::~Viewport() = default;

void Viewport::set_size(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
}

void Viewport::set_world(std::shared_ptr<World3D> world) {
    _world = world ? std::move(world) : std::make_shared<World3D>();
}

bool Viewport::needs_draw() const {
    switch (_update_mode) {
        case UpdateMode::Disabled:
            return false;
        case UpdateMode::Once:
            return true;
        case UpdateMode::WhenVisible:
            return _shown;
        case UpdateMode::Always:
            return true;
    }
    return false;
}

bool Viewport::draw(Renderer3D &renderer, double time) {
    if (!needs_draw()) return false;
    // A changed size or multisampling setting reaches the target only here, so the old picture
    // stays until the next draw.
    if (!_target.configure(_width, _height, static_cast<int>(_msaa), renderer.wants_float_depth()))
        return false;
    Renderer3D::Frame frame;
    frame.time = time;
    frame.transparent_background = _transparent;
    if (has_camera) {
        renderer.render(*_world, camera, _target, frame);
    } else {
        // Only the background: an empty world keeps the clear and sky rules in one place.
        World3D empty;
        empty.set_environment(_world->get_environment());
        renderer.render(empty, camera, _target, frame);
    }
    _stats = renderer.last_stats();
    _texture->set_external(_target.color_texture(), _width, _height);
    _picture_valid = true;
    ++_frames_drawn;
    // Reached only after rendering, so a Once request stays pending when the target could not be
    // configured.
    if (_update_mode == UpdateMode::Once) _update_mode = UpdateMode::Disabled;
    return true;
}

std::optional<Image> Viewport::get_image() const {
    if (!_picture_valid) return std::nullopt;
    // The target's own size is used because _width and _height may have changed since the last
    // draw.
    Image image(_target.width(), _target.height());
    if (!_target.read_rgba(image.pixels())) return std::nullopt;
    return image;
}

}  // namespace engine

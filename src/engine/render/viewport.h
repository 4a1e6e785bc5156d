// An off-screen view with its own 3D world and camera, drawn into a texture the interface can
// show and read back to an image. It draws every frame, once, only while shown, or never; a
// drawn frame is kept until the next one, so reading it back twice gives the same picture.
#pragma once

#include <memory>
#include <optional>

#include "engine/io/image.h"
#include "engine/render/camera_view.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer_3d.h"
#include "engine/render/texture.h"
#include "engine/render/world_3d.h"

namespace engine {

class Viewport {
public:
    enum class UpdateMode { Disabled, Once, WhenVisible, Always };
    enum class Msaa { Disabled = 0, X2 = 2, X4 = 4 };

    Viewport();
    ~Viewport();
    Viewport(const Viewport &) = delete;
    Viewport &operator=(const Viewport &) = delete;

    // Whole pixels, at least 1 x 1.
    void set_size(int width, int height);
    int get_width() const { return _width; }
    int get_height() const { return _height; }

    // A viewport starts with a world of its own; another viewport's world may be shared.
    void set_world(std::shared_ptr<World3D> world);
    const std::shared_ptr<World3D> &get_world() const { return _world; }

    CameraView camera;
    bool has_camera = true;  // without a camera only the background is drawn

    void set_update_mode(UpdateMode mode) { _update_mode = mode; }
    UpdateMode get_update_mode() const { return _update_mode; }
    // For WhenVisible: whether the control showing this viewport is visible.
    void set_shown(bool shown) { _shown = shown; }
    void set_transparent_background(bool on) { _transparent = on; }
    bool get_transparent_background() const { return _transparent; }
    void set_msaa(Msaa msaa) { _msaa = msaa; }
    Msaa get_msaa() const { return _msaa; }

    // Whether the next draw() will draw: every time for Always, while shown for WhenVisible,
    // and once after set_update_mode(Once).
    bool needs_draw() const;
    // Draws when due; returns whether it drew. Once turns into Disabled after its frame.
    bool draw(Renderer3D &renderer, double time);
    int frames_drawn() const { return _frames_drawn; }

    // The texture the interface samples: the last drawn picture (straight colour over a
    // transparent background: draw it with premultiplied blending).
    const std::shared_ptr<Texture> &get_texture() const { return _texture; }
    // The last drawn picture; nullopt before the first drawn frame or without a context.
    std::optional<Image> get_image() const;
    const Renderer3D::Stats &last_stats() const { return _stats; }
    // What was drawn into, for showing the picture in a window (RenderContext::present).
    const RenderTarget &render_target() const { return _target; }

private:
    int _width = 512, _height = 512;
    std::shared_ptr<World3D> _world;
    UpdateMode _update_mode = UpdateMode::WhenVisible;
    bool _shown = true;
    bool _transparent = false;
    Msaa _msaa = Msaa::Disabled;
    int _frames_drawn = 0;
    bool _picture_valid = false;
    RenderTarget _target;
    std::shared_ptr<Texture> _texture;
    Renderer3D::Stats _stats;
};

}  // namespace engine

// The scene node of an off-screen view: it owns a Viewport (its own 3D world, size, update mode,
// transparent background, multisampling) and is the viewport of every 3D node below it: meshes,
// lights, cameras and environments put themselves into its world. The application's root may be
// one too, drawn to the window. Inside a tree it draws in the tree's draw phase with the open
// render context; without one (headless) nodes still register and nothing is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/image.h"
#include "engine/math/vector2.h"
#include "engine/render/viewport.h"

namespace engine {

class Camera3D;
class Renderer3D;

class SubViewport : public Node, public AudioListenerHost {
public:
    using UpdateMode = Viewport::UpdateMode;
    using Msaa = Viewport::Msaa;

    // The world was replaced: the 3D nodes below move themselves over.
    Signal<> world_changed;
    // After a frame was drawn into the texture; `get_image` now reads that frame.
    Signal<> frame_drawn;
    // The size was set to a different one (the window root follows the window with it).
    Signal<> size_changed;

    SubViewport();
    ~SubViewport() override;

    // The nearest SubViewport above `node` (not the node itself); null when there is none.
    static SubViewport *find_for(const Node *node);

    // Whole pixels, at least 1 x 1.
    void set_size(int width, int height);
    int get_width() const { return _viewport.get_width(); }
    int get_height() const { return _viewport.get_height(); }
    Vector2 get_visible_size() const {
        return Vector2(static_cast<float>(get_width()), static_cast<float>(get_height()));
    }

    // Sharing another viewport's world (or a fresh one, for null) moves every 3D node below
    // over to it.
    void set_world(std::shared_ptr<World3D> world);
    const std::shared_ptr<World3D> &get_world() const { return _viewport.get_world(); }

    void set_update_mode(UpdateMode mode) { _viewport.set_update_mode(mode); }
    UpdateMode get_update_mode() const { return _viewport.get_update_mode(); }
    void set_shown(bool shown) { _viewport.set_shown(shown); }
    void set_transparent_background(bool on) { _viewport.set_transparent_background(on); }
    bool get_transparent_background() const { return _viewport.get_transparent_background(); }
    void set_msaa(Msaa msaa) { _viewport.set_msaa(msaa); }
    Msaa get_msaa() const { return _viewport.get_msaa(); }

    // The camera the viewport looks through: the one made current, else the first to enter.
    Camera3D *get_camera() const;
    // Sounds below the viewport are heard from its camera.
    std::optional<Transform3D> audio_listener_transform() const override;

    // Draws now when the update mode says a frame is due; returns whether it drew.
    bool draw(Renderer3D &renderer);
    int frames_drawn() const { return _viewport.frames_drawn(); }

    const std::shared_ptr<Texture> &get_texture() const { return _viewport.get_texture(); }
    // The last drawn frame; nullopt before the first one or without a render context.
    std::optional<Image> get_image() const { return _viewport.get_image(); }
    const Viewport &viewport() const { return _viewport; }

    const char *class_name() const override { return "SubViewport"; }

private:
    friend class Camera3D;
    void _camera_entered(Camera3D *camera, bool wants_current);
    void _camera_exited(Camera3D *camera);
    void _camera_make_current(Camera3D *camera);

    Viewport _viewport;
    std::vector<WeakRef<Camera3D>> _cameras;  // in the order they entered
    WeakRef<Camera3D> _current;
    uint64_t _draw_hook = 0;
    SceneTree *_hooked_tree = nullptr;
};

// Keeps a node attached to the world of its nearest SubViewport while it is in a tree: calls
// `attach` with that world on entry and when the viewport's world is replaced, and with null on
// exit. Nodes outside any SubViewport get null.
class WorldLink {
public:
    WorldLink(Node *owner, std::function<void(World3D *)> attach);
    WorldLink(const WorldLink &) = delete;
    WorldLink &operator=(const WorldLink &) = delete;

    SubViewport *viewport() const { return _viewport.get(); }
    World3D *world() const;

private:
    void _enter();
    void _exit();
    Node *_owner;
    std::function<void(World3D *)> _attach;
    WeakRef<SubViewport> _viewport;
    Connection _world_changed;
};

}  // namespace engine

/*
 * Ties a Viewport to the scene tree: entering a tree registers a draw hook, which copies the
 * current camera's view into the viewport and draws when a frame is due. Cameras report their
 * entry and exit, and one of them is kept current through weak references. WorldLink works from
 * the other side: on entry it finds the nearest SubViewport and hands its world to a callback,
 * again whenever world_changed fires, and null on exit.
 */
#include "engine/render/sub_viewport.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/render/camera_3d.h"
#include "engine/render/render_context.h"

namespace engine {

SubViewport::SubViewport() {
    tree_entered.connect([this] {
        _hooked_tree = tree();
        _draw_hook = _hooked_tree->add_draw_hook([this] {
            if (RenderContext *context = RenderContext::current()) draw(context->renderer());
        });
    });
    tree_exiting.connect([this] {
        if (_hooked_tree) _hooked_tree->remove_hook(_draw_hook);
        _hooked_tree = nullptr;
        _draw_hook = 0;
    });
}

SubViewport::~SubViewport() {
    // The hook's lambda captures this, so a hook still registered must not outlive the object.
    if (_hooked_tree) _hooked_tree->remove_hook(_draw_hook);
}

void SubViewport::set_size(int width, int height) {
    // Viewport raises sizes to at least 1, so the stored sizes are compared: asking for 0 x 0 on a
    // 1 x 1 viewport emits nothing.
    const int old_width = get_width(), old_height = get_height();
    _viewport.set_size(width, height);
    if (get_width() != old_width || get_height() != old_height) size_changed.emit();
}

SubViewport *SubViewport::find_for(const Node *node) {
    for (Node *p = node ? node->parent() : nullptr; p; p = p->parent())
        if (auto *v = dynamic_cast<SubViewport *>(p)) return v;
    return nullptr;
}

void SubViewport::set_world(std::shared_ptr<World3D> world) {
    // Null always passes this test, so each null call installs a fresh world.
    if (world && world == _viewport.get_world()) return;
    // The old world lives until every node below has left it.
    std::shared_ptr<World3D> old = _viewport.get_world();
    _viewport.set_world(std::move(world));
    world_changed.emit();
}

Camera3D *SubViewport::get_camera() const {
    if (Camera3D *c = _current.get()) return c;
    return nullptr;
}

std::optional<Transform3D> SubViewport::audio_listener_transform() const {
    if (Camera3D *camera = get_camera()) return camera->global_transform();
    return std::nullopt;
}

void SubViewport::_camera_entered(Camera3D *camera, bool wants_current) {
    _cameras.push_back(camera);
    if (wants_current || !_current) _current = camera;
}

void SubViewport::_camera_exited(Camera3D *camera) {
    // Expired references go too, leaving the earliest live camera in front: if A, B and C entered
    // and the current B leaves, A takes over.
    std::erase_if(_cameras, [&](const WeakRef<Camera3D> &c) { return !c || c.get() == camera; });
    if (_current.get() == camera || !_current)
        _current = _cameras.empty() ? WeakRef<Camera3D>() : _cameras.front();
}

void SubViewport::_camera_make_current(Camera3D *camera) {
    _current = camera;
}

bool SubViewport::draw(Renderer3D &renderer) {
    Camera3D *camera = get_camera();
    _viewport.has_camera = camera != nullptr;
    if (camera) _viewport.camera = camera->get_camera_view();
    double time = tree() ? tree()->clock().seconds() : 0.0;
    if (!_viewport.draw(renderer, time)) return false;
    frame_drawn.emit();
    return true;
}

WorldLink::WorldLink(Node *owner, std::function<void(World3D *)> attach)
    : _owner(owner), _attach(std::move(attach)) {
    owner->tree_entered.connect([this] { _enter(); });
    owner->tree_exiting.connect([this] { _exit(); });
}

World3D *WorldLink::world() const {
    SubViewport *v = _viewport.get();
    return v ? v->get_world().get() : nullptr;
}

void WorldLink::_enter() {
    SubViewport *v = SubViewport::find_for(_owner);
    _viewport = v;
    if (v) _world_changed = v->world_changed.connect(_owner, [this] { _attach(world()); });
    _attach(world());
}

void WorldLink::_exit() {
    _world_changed.disconnect();
    // Cleared before the callback runs, so world() already gives null inside it.
    _viewport.reset();
    _attach(nullptr);
}

}  // namespace engine

/*
 * Turns requests for a keyboard or controller sheet into one open sheet at a time. A request joins
 * a queue, and the frame step tries the front entry at a fixed interval until no reason is held
 * and no other modal is visible. Opening records the current scene, focus and pause state before
 * changing them. Closing, whether the sheet reports that it is finished or the current scene
 * changes, puts them back from that record. Connection changes arrive through a callback and
 * refresh the line on an open sheet of that type.
 */
#include "game/setup/device_setup.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/ui/gui_viewport.h"
#include "game/core/game_settings.h"
#include "game/core/level_manager.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/device_setup_overlay.h"
#include "game/setup/setup_input.h"

namespace velmora {

const std::vector<std::string> DeviceSetup::TYPES = {"keyboard", "controller"};

namespace {

// The modal screens that hold a setup back while they are visible, by node name.
constexpr const char *MODAL_NAMES[] = {"ControlSetupOverlay", "GameGuideOverlay", "WelcomeOverlay"};

bool is_device_type(std::string_view type) {
    return std::find(DeviceSetup::TYPES.begin(), DeviceSetup::TYPES.end(), type) !=
           DeviceSetup::TYPES.end();
}

// Prefers the viewport the node itself belongs to and falls back to a search from the tree root.
// The result is null when neither finds one or the node is outside the tree, so callers test it.
engine::GuiViewport *interface_of(const engine::Node &node) {
    if (engine::GuiViewport *viewport = engine::GuiViewport::of(&node)) return viewport;
    return node.tree() ? engine::GuiViewport::of_subtree(node.tree()->root()) : nullptr;
}

}  // namespace

DeviceSetup::DeviceSetup() {
    set_layer(LAYER);
    // Opening a sheet pauses the tree, and _process must still run then to notice a scene change
    // and close the sheet.
    set_process_mode(ProcessMode::ALWAYS);
}

DeviceSetup::~DeviceSetup() = default;

void DeviceSetup::_enter_tree() {
    setup_input::on_device_changed(*this, this, [this](std::string type, bool connected) {
        _on_device_changed(type, connected);
    });
}

void DeviceSetup::_ready() {
    set_process(true);
    // The devices present at start-up are offered once the services are all up; such automatic
    // requests are refused, as every first-connection sheet is shown by the intro itself.
    engine::WeakRef<DeviceSetup> self(this);
    call_deferred([self] {
        // The host may be destroyed before the deferred call runs; the weak reference then reads
        // as null.
        if (!self) return;
        for (const std::string &type : setup_input::connected_device_types(*self.get()))
            self->request_setup(type, false);
    });
}

bool DeviceSetup::request_setup(std::string_view device_type, bool replay) {
    if (!is_device_type(device_type) || !services().find<GameSettings>())
        return false;
    if (!replay) return false;
    if (_overlay && _active_type == device_type) return true;
    // The queue holds at most one request per type, and a repeated request keeps its place. A new
    // type goes to the front: with keyboard waiting, a request for controller leaves controller,
    // keyboard, and controller opens first.
    for (Request &request : _pending) {
        if (request.type != device_type) continue;
        request.replay = request.replay || replay;
        return true;
    }
    // A later replay is served first: it is what the player asked for last.
    _pending.insert(_pending.begin(), Request{std::string(device_type), replay});
    return true;
}

bool DeviceSetup::is_open() const {
    return _overlay != nullptr;
}

// Reasons form a set and are not counted: holding the same reason twice is undone by one release,
// and releasing a reason that is not held does nothing.
void DeviceSetup::set_blocked(std::string_view reason, bool blocked) {
    if (blocked) {
        _blocked.emplace(reason);
    } else if (auto it = _blocked.find(reason); it != _blocked.end()) {
        _blocked.erase(it);
    }
}

std::vector<std::string> DeviceSetup::pending_types() const {
    std::vector<std::string> types;
    for (const Request &request : _pending) types.push_back(request.type);
    return types;
}

void DeviceSetup::_on_device_changed(const std::string &device_type, bool connected) {
    if (connected) request_setup(device_type, false);
    // The sheet stays up when its device goes away; only its connection line follows.
    if (_overlay && _active_type == device_type) _overlay->refresh_connection();
}

void DeviceSetup::_process(double delta) {
    if (_overlay) {
        // _previous_scene is weak, so a scene that was freed compares as null and a new current
        // scene still counts as a change.
        if (tree()->current_scene() != _previous_scene.get()) _close();
        return;
    }
    if (_pending.empty()) return;
    // The modal check can walk the whole node tree, so it runs once per interval and not on each
    // frame.
    _poll += delta;
    if (_poll < POLL_INTERVAL) return;
    _poll = 0.0;
    _attempt();
}

void DeviceSetup::_attempt() {
    if (_overlay || !_blocked.empty() || _pending.empty() || !tree()->current_scene()) return;
    if (_other_modal_visible()) return;
    // Copied out first, because _open takes a reference and the erase would destroy the queued
    // element.
    Request request = _pending.front();
    _pending.erase(_pending.begin());
    _open(request);
}

bool DeviceSetup::_other_modal_visible() const {
    if (engine::GuiViewport *viewport = interface_of(*this)) {
        for (const auto &[modal, visible] : viewport->modals()) {
            if (visible && modal && !is_ancestor_of(modal)) return true;
        }
    }
    bool found = false;
    // Skips this host and everything below it, so its own nodes never hold it back. Once a match
    // is found, the remaining calls return at once.
    const auto visit = [&](auto &&self, engine::Node *node) -> void {
        if (found || node == this) return;
        if (auto *control = dynamic_cast<engine::Control *>(node);
            control && control->is_visible_in_tree()) {
            for (const char *name : MODAL_NAMES) {
                if (control->name() == name) found = true;
            }
            if (control->is_in_group("game_guide")) found = true;
        }
        for (engine::Node *child : node->children(true)) self(self, child);
    };
    visit(visit, tree()->root());
    return found;
}

void DeviceSetup::_open(const Request &request) {
    engine::SceneTree &scene_tree = *tree();
    _active_type = request.type;
    _previous_scene = scene_tree.current_scene();
    engine::GuiViewport *viewport = interface_of(*this);
    // Focus and pause state are read before the steps below clear the one and set the other;
    // _close relies on these values.
    _previous_focus = viewport ? viewport->focus_owner() : nullptr;
    _paused_before = scene_tree.is_paused();

    if (request.replay) {
        for (engine::Node *node : scene_tree.nodes_in_group(ControlSettingsOverlay::GROUP)) {
            auto *panel = dynamic_cast<ControlSettingsOverlay *>(node);
            if (!panel || !panel->is_visible_in_tree()) continue;
            _settings_panels.emplace_back(panel);
            panel->set_device_setup_active(true);
        }
    }
    _suspended.suspend(scene_tree.current_scene());
    if (viewport) {
        // Focus is dropped only when it lies in the current scene; a focused control outside it
        // keeps its focus.
        if (engine::Control *focus = viewport->focus_owner();
            focus && scene_tree.is_in_current_scene(focus))
            viewport->clear_focus();
    }
    setup_input::reset_touch_input(*this);
    // A game that was already paused has its run left alone here, and _close skips the matching
    // resume by the same flag.
    if (!_paused_before) {
        if (auto *levels = services().find<LevelManager>())
            levels->pause_current_run();
    }
    scene_tree.set_pause(true);

    _overlay = new DeviceSetupOverlay();
    _overlay->set_name("DeviceSetupOverlay");
    add_child(_overlay);
    _overlay->finished.connect(this, &DeviceSetup::_on_finished);
    _overlay->open(request.type, request.replay);
    opened.emit(request.type);
}

void DeviceSetup::_on_finished(bool) {
    _close();
}

void DeviceSetup::_close() {
    if (!_overlay) return;
    // Kept as a copy because _active_type is cleared before closed is emitted with it.
    const std::string type = _active_type;
    _overlay->finished.disconnect(this);
    _overlay->hide();
    // _close can run inside the sheet's own finished signal, so the sheet is queued for deletion
    // and not destroyed in the middle of that call.
    _overlay->queue_free();
    _overlay = nullptr;
    _active_type.clear();
    setup_input::reset_touch_input(*this);
    _suspended.restore();
    for (const auto &panel : _settings_panels) {
        if (auto *overlay = dynamic_cast<ControlSettingsOverlay *>(panel.get());
            overlay && !overlay->is_queued_for_deletion())
            overlay->set_device_setup_active(false);
    }
    _settings_panels.clear();

    engine::SceneTree &scene_tree = *tree();
    // The second test keeps two nulls, a freed scene and no current one, from passing as the same
    // scene.
    if (scene_tree.current_scene() == _previous_scene.get() && _previous_scene) {
        scene_tree.set_pause(_paused_before);
        if (!_paused_before) {
            if (auto *levels = services().find<LevelManager>())
                levels->resume_current_run();
        }
        // A separate weak copy, since _previous_focus is reset before the deferred call runs. By
        // then the control may be gone, hidden or unable to take focus, so each of these is tested
        // again.
        engine::WeakRef<engine::Control> focus = _previous_focus;
        call_deferred([focus] {
            engine::Control *control = focus.get();
            if (control && !control->is_queued_for_deletion() && control->is_visible_in_tree() &&
                control->can_take_focus())
                control->grab_focus();
        });
    } else {
        // The page the sheet covered is gone: nothing of it is resumed or focused.
        scene_tree.set_pause(false);
    }
    _previous_scene.reset();
    _previous_focus.reset();
    closed.emit(type);
}

}  // namespace velmora

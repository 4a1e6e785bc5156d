/*
 * Builds the bridge model and drives its panels. The setters clamp their values; those that change
 * the shape queue a rebuild, which replaces the whole assembly and resets every panel. In play
 * each physics step turns the balls near the bridge into visitors, marks the panels they need,
 * moves each panel's `amount` between 0 and 1 where the space is clear, and lets `_pose` turn that
 * amount into rotation and colour. `_panels` and `_excluded` point into the assembly, so they must
 * be refilled whenever it is replaced.
 */
#include "game/modules/unfolding_bridge/unfolding_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/feedback/special_feedback.h"
#include "game/modules/kit/clearance.h"
#include "game/modules/kit/module_ball.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

using V = engine::Vector3;
using Kit = WorkshopVisuals;

constexpr float HALF_PI = std::numbers::pi_v<float> / 2;
constexpr float PANEL_FRICTION = 0.65f;
constexpr double OPEN_COLOUR_FROM = 0.98;

// The finite test comes first because `std::clamp` hands a NaN straight back, which would then
// spread into sizes and timers.
double clamped(double value, double low, double high, double fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// Returns a new material on every call. `_pose` recolours a panel through its own glow, so a
// shared one would change all the panels at once.
std::shared_ptr<engine::StandardMaterial> make_glow() {
    auto glow = Kit::material(engine::Color::from_rgb24(0x4ad7e6), 0.2f);
    glow->emission_enabled = true;
    glow->emission = engine::Color::from_rgb24(0x35cee0);
    glow->emission_energy_multiplier = 0.65f;
    return glow;
}

}  // namespace

void UnfoldingBridge::set_panel_count(double value) {
    // Clamping before rounding keeps the cast to int in range: 4.5 becomes 5 and 1000 becomes 32.
    const int count = std::isfinite(value)
                          ? static_cast<int>(std::lround(std::clamp(value, 4.0, 32.0)))
                          : DEFAULT_PANEL_COUNT;
    // An unchanged count must not rebuild, since a rebuild resets the panels and forgets the
    // balls.
    if (count == _panel_count) return;
    _panel_count = count;
    _queue_rebuild();
}

void UnfoldingBridge::set_panel_length(double value) {
    const double length = clamped(value, 0.8, 2.5, DEFAULT_PANEL_LENGTH);
    if (length == _panel_length) return;
    _panel_length = length;
    _queue_rebuild();
}

void UnfoldingBridge::set_width(double value) {
    const double width = clamped(value, 2.0, 6.0, DEFAULT_WIDTH);
    if (width == _width) return;
    _width = width;
    _queue_rebuild();
}

// Needs no rebuild: the speed is read afresh on each physics step, as are the fold delay and the
// ahead distance.
void UnfoldingBridge::set_unfold_speed(double value) {
    _unfold_speed = clamped(value, 0.5, 5.0, DEFAULT_UNFOLD_SPEED);
}

void UnfoldingBridge::set_fold_delay(double value) {
    _fold_delay = clamped(value, 0.25, 8.0, DEFAULT_FOLD_DELAY);
}

void UnfoldingBridge::set_ahead_distance(double value) {
    _ahead_distance = clamped(value, 3.0, 15.0, DEFAULT_AHEAD_DISTANCE);
}

// Whole numbers are accepted as well as reals. True means the key is known, even when the setter
// clamped the value; another type or an unknown key changes nothing and gives false.
bool UnfoldingBridge::set_setting(std::string_view key, const engine::Variant &value) {
    if (!value.is<double>() && !value.is<std::int64_t>()) return false;
    const double v = value.as_real();
    if (key == "panel_count")
        set_panel_count(v);
    else if (key == "panel_length")
        set_panel_length(v);
    else if (key == "width")
        set_width(v);
    else if (key == "unfold_speed")
        set_unfold_speed(v);
    else if (key == "fold_delay")
        set_fold_delay(v);
    else if (key == "ahead_distance")
        set_ahead_distance(v);
    else
        return false;
    return true;
}

// The panel count goes out as a real, like the other settings. An unknown key gives an empty
// Variant.
engine::Variant UnfoldingBridge::get_setting(std::string_view key) const {
    if (key == "panel_count") return engine::Variant(static_cast<double>(_panel_count));
    if (key == "panel_length") return engine::Variant(_panel_length);
    if (key == "width") return engine::Variant(_width);
    if (key == "unfold_speed") return engine::Variant(_unfold_speed);
    if (key == "fold_delay") return engine::Variant(_fold_delay);
    if (key == "ahead_distance") return engine::Variant(_ahead_distance);
    return {};
}

double UnfoldingBridge::open_amount(int index) const {
    return index >= 0 && index < static_cast<int>(_panels.size()) ? _panels[index].amount : 0.0;
}

engine::AnimatableBody3D *UnfoldingBridge::panel_body(int index) const {
    return index >= 0 && index < static_cast<int>(_panels.size()) ? _panels[index].body : nullptr;
}

// The model has to exist before setup finishes. While `_initialised` is still false, `_apply_mode`
// skips its reset, which `_build_model` has already done.
void UnfoldingBridge::_ready() {
    _build_model();
    finish_setup();
    _initialised = true;
}

void UnfoldingBridge::_apply_mode() {
    if (_initialised) reset_state();
    _sync_mode();
}

// In preview the physics step is off and the panels are posed directly; in play they are moved as
// bodies synced to physics. The mode can change after the panels are built, so this covers the
// existing ones.
void UnfoldingBridge::_sync_mode() {
    const bool live = !is_preview();
    set_physics_process(live);
    for (Panel &panel : _panels)
        if (panel.body) panel.body->set_sync_to_physics(live);
}

void UnfoldingBridge::_queue_rebuild() {
    // Before setup the stored shape is built from at setup; after it, one rebuild per frame.
    if (!is_set_up() || _rebuild_queued) return;
    _rebuild_queued = true;
    // The bridge may be freed before the deferred call runs, so the lambda holds a weak reference
    // instead of `this`.
    engine::WeakRef<UnfoldingBridge> self(this);
    call_deferred([self] {
        UnfoldingBridge *bridge = self.get();
        if (!bridge) return;
        // Cleared before the tree check, so that a bridge found outside the tree can still queue a
        // rebuild later.
        bridge->_rebuild_queued = false;
        if (!bridge->is_inside_tree()) return;
        bridge->_build_model();
        bridge->_sync_mode();
    });
}

void UnfoldingBridge::reset_state() {
    _records.clear();
    _sound_hold_off = 0.0;
    for (int i = 0; i < static_cast<int>(_panels.size()); ++i) {
        _panels[i].amount = is_preview() ? 1.0 : 0.0;
        _panels[i].timer = 0.0;
        _pose(i);
    }
}

void UnfoldingBridge::_build_landing(const char *name, float centre_z) {
    const float w = static_cast<float>(_width);
    auto dark = Kit::material(engine::Color::from_rgb24(0x153640), 0.7f);
    auto brass = Kit::material(engine::Color::from_rgb24(0xbb8338), 0.78f);
    auto glow = make_glow();
    auto *landing = _assembly->create_child<engine::StaticBody3D>(name);
    // The floor box is 0.36 thick and centred at -0.18, which puts its top at y 0, level with the
    // open panels.
    landing->set_position({0, 0, centre_z});
    // The bridge's own bodies must not count as obstacles in its clearance tests.
    _excluded.push_back(landing);
    Kit::box(landing, "WoodLanding", {0, -0.18f, 0}, {w, 0.36f, LANDING_LENGTH}, Kit::wood());
    SceneParts::box_shape(landing, "WoodLandingCollision", {0, -0.18f, 0},
                          {w, 0.36f, LANDING_LENGTH});
    for (float s : {-1.0f, 1.0f}) {
        const float rail_x = s * (w / 2 - 0.09f);
        Kit::box(landing, "GuardRail", {rail_x, 0.22f, 0}, {0.18f, 0.44f, LANDING_LENGTH}, dark);
        SceneParts::box_shape(landing, "GuardRailCollision", {rail_x, 0.22f, 0},
                              {0.18f, 0.44f, LANDING_LENGTH});
        Kit::box(landing, "RailLight", {rail_x, 0.449f, 0}, {0.09f, 0.02f, 2.8f}, glow);
        Kit::box(landing, "SupportFoot", {s * (w / 2 - 0.28f), -0.44f, 0}, {0.48f, 0.2f, 2.8f},
                 brass);
    }
    Kit::box(landing, "Threshold", {0, 0.012f, 0}, {w - 0.48f, 0.025f, 0.08f}, glow);
}

// Tears down the old assembly and builds a new one from the current settings. The panels and the
// exclusion list hold plain pointers to the freed children, so both are emptied before anything
// reads them again.
void UnfoldingBridge::_build_model() {
    if (_assembly) {
        remove_child(_assembly);
        _assembly->free();
        _assembly = nullptr;
    }
    _panels.clear();
    _excluded.clear();
    const float w = static_cast<float>(_width);
    const float l = static_cast<float>(_panel_length);
    const float span = static_cast<float>(bridge_length());
    _assembly = create_child<engine::Node3D>("BridgeAssembly");

    auto dark = Kit::material(engine::Color::from_rgb24(0x153640), 0.7f);
    auto brass = Kit::material(engine::Color::from_rgb24(0xbb8338), 0.78f);
    auto wood = Kit::wood();

    // The departure landing covers z 0 to 3. With the default span of 14 m the arrival landing is
    // centred at -15.5 and covers -14 to -17.
    _build_landing("Departure", LANDING_LENGTH / 2);
    _build_landing("Arrival", -span - LANDING_LENGTH / 2);
    for (float s : {-1.0f, 1.0f})
        Kit::box(_assembly, "SideSpine", {s * (w / 2 + 0.13f), -0.22f, -span / 2},
                 {0.12f, 0.24f, span + 0.18f}, dark);

    for (int i = 0; i < _panel_count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "HingePanel%02d", i);
        auto *body = _assembly->create_child<engine::AnimatableBody3D>(name);
        // Each body's origin is its hinge line, and its parts extend from there by one panel
        // length toward -z. Rotating the body about x therefore swings it on the hinge. With the
        // default length, panel 3 hinges at -4.2 and ends at -5.6.
        body->set_position({0, 0, -i * l});
        body->set_collision_layer(SceneParts::COURSE_LAYER);
        body->set_collision_mask(SceneParts::COURSE_LAYER);
        body->set_friction(PANEL_FRICTION);
        body->set_sync_to_physics(!is_preview());
        _excluded.push_back(body);
        Panel panel;
        panel.body = body;
        panel.glow = make_glow();

        Kit::box(body, "WoodPanel", {0, -0.11f, -l / 2}, {w, 0.22f, l}, wood);
        SceneParts::box_shape(body, "WoodPanelCollision", {0, -0.11f, -l / 2}, {w, 0.22f, l});
        for (float s : {-1.0f, 1.0f}) {
            Kit::box(body, "IronEdge", {s * (w / 2 - 0.12f), 0.015f, -l / 2},
                     {0.12f, 0.03f, l - 0.06f}, dark);
            Kit::bolt(body, {s * (w / 2 - 0.12f), 0.04f, -l + 0.15f}, brass, false);
            // The hinge belongs to the assembly, not to the panel, so it stays in place while the
            // panel swings.
            auto *hinge =
                Kit::cylinder(_assembly, "BrassHinge", {s * (w / 2 + 0.05f), -0.03f, -i * l}, 0.16f,
                              0.32f, brass, 12);
            hinge->set_rotation({0, 0, HALF_PI});
        }
        for (float x : {-0.16f, 0.16f}) {
            auto *arm = Kit::box(body, "Chevron", {x, 0.012f, -0.55f * l}, {0.06f, 0.018f, 0.45f},
                                 panel.glow);
            arm->set_rotation({0, x > 0 ? -0.75f : 0.75f, 0});
        }
        Kit::box(body, "BrassUnderbrace", {0, -0.235f, -l / 2}, {w - 0.08f, 0.04f, 0.16f}, brass);
        _panels.push_back(std::move(panel));
    }

    // `_sweep_box` encloses the space a panel swings through and `_occupancy_box` the space above
    // it, both with some margin. They depend on width and panel length, so they are renewed with
    // the model.
    _sweep_box = V(w + 0.12f, l + 0.45f, l + 0.22f);
    _occupancy_box = V(w + 0.16f, 2.2f, l + 0.3f);
    // A new body is unrotated, which is the open pose. This folds the panels in play and opens
    // them in preview.
    reset_state();
}

// Eases the linear amount with a smoothstep so the panel starts and stops gently. At 0 it hangs at
// -90 degrees and at 1 it lies flat; an amount of 0.25 eases to about 0.156, or some -76 degrees.
// The colour switches on the raw amount, while the brightness follows the eased one.
void UnfoldingBridge::_pose(int index) {
    Panel &panel = _panels[index];
    const double a = panel.amount;
    const double e = a * a * (3.0 - 2.0 * a);
    if (panel.body) panel.body->set_rotation({-HALF_PI * static_cast<float>(1.0 - e), 0, 0});
    if (panel.glow) {
        const engine::Color colour =
            engine::Color::from_rgb24(a > OPEN_COLOUR_FROM ? 0x4ad7e6 : 0xeba94c);
        panel.glow->albedo_color = colour;
        panel.glow->emission = colour;
        panel.glow->emission_energy_multiplier = static_cast<float>(0.12 + e);
    }
}

// Lists the balls near the bridge with their distance along the span and their direction, and
// updates the record of each. Records are carried over into `seen`, so a ball missing from this
// step loses its history.
std::vector<UnfoldingBridge::Visitor> UnfoldingBridge::_gather_visitors() {
    std::vector<Visitor> visitors;
    std::unordered_map<engine::ObjectId, Record> seen;
    if (!_enabled) {
        // Without visitors no panel is wanted, so a disabled bridge folds after the delay wherever
        // the space is clear.
        _records.clear();
        return visitors;
    }
    const engine::Transform3D frame = global_transform();
    const engine::Transform3D to_local = frame.affine_inverse();
    const V along = (-frame.basis.z).normalized();
    const double span = bridge_length();
    for (engine::Node *member : tree()->nodes_in_group(ModuleBall::PLAYER_GROUP)) {
        auto *ball = dynamic_cast<engine::RigidBody3D *>(member);
        if (!ball || ModuleBall::is_gone(ball) || ball->is_freeze_enabled() ||
            !ModuleBall::is_finite(ball->linear_velocity()) || ModuleBall::is_terminal(*ball))
            continue;
        // Working in the bridge's own space lets the limits below hold however it is placed or
        // turned. By default the region is 2.5 m to each side and z from 4 to -18, one metre past
        // either landing.
        const V p = to_local.xform(ball->global_position());
        if (std::fabs(p.x) > _width / 2 + 0.8 || p.y < -0.25 || p.y > 2.8 || p.z > 4.0 ||
            p.z < -span - 4.0)
            continue;
        const double progress = -p.z;
        Record record;
        if (auto it = _records.find(ball->id()); it != _records.end()) {
            record = it->second;
        } else {
            // A new ball is assumed to head for the farther end until its speed shows otherwise.
            // Whether it started at the departure end is settled here once, so a ball first seen
            // over the span cannot complete a crossing during this stay.
            record.ball = engine::WeakRef<engine::RigidBody3D>(ball);
            record.direction = progress > span / 2 ? -1 : 1;
            record.started_at_departure = p.z >= 0.0f;
        }
        const double speed = ball->linear_velocity().dot(along);
        // A slow ball keeps its last direction, so small wobbles do not flip which panels are
        // wanted.
        if (std::fabs(speed) > MIN_SPAN_SPEED) record.direction = speed > 0 ? 1 : -1;
        visitors.push_back({progress, record.direction});
        // With the default span the crossing counts beyond 14.75 m. `done` limits it to one
        // announcement until the record is dropped.
        if (record.started_at_departure && !record.done && progress > span + CROSSING_REACH) {
            record.done = true;
            SpecialFeedback::play(this, "restore", ball->global_position(),
                                  frame.basis.y.normalized());
            crossing_completed.emit(ball);
        }
        seen[ball->id()] = record;
    }
    // A ball that left the region starts afresh when it comes back.
    _records = std::move(seen);
    return visitors;
}

void UnfoldingBridge::_physics_process(double delta) {
    if (is_preview() || !is_inside_tree()) return;
    const std::vector<Visitor> visitors = _gather_visitors();
    _sound_hold_off = std::max(0.0, _sound_hold_off - delta);

    const int count = static_cast<int>(_panels.size());
    std::vector<bool> wanted(count, false);
    std::vector<double> nearest(count, std::numeric_limits<double>::infinity());
    std::vector<double> before(count);
    for (int i = 0; i < count; ++i) {
        // The amounts are copied before any panel moves, so the wave does not depend on the order
        // in which panels are updated.
        before[i] = _panels[i].amount;
        for (const Visitor &v : visitors) {
            const double distance = _centre(i) - v.progress;
            const double ahead = distance * v.direction;
            // Multiplying by the direction makes panels in front positive and those behind
            // negative. A ball at 5 m heading for the arrival end wants centres from 2.06 to 12 m
            // by default, which are panels 1 to 8.
            if (ahead >= -BEHIND_PANELS * _panel_length && ahead <= _ahead_distance)
                wanted[i] = true;
            nearest[i] = std::min(nearest[i], std::fabs(distance));
        }
    }

    // A panel's leader is the neighbour closer to a ball, and the panel may move only once that
    // leader was 0.52 open at the start of the step. The panel nearest a ball has no leader and
    // starts at once. At the default speed of 2.6 per second, the next one follows after about 0.2
    // s.
    auto wave_ready = [&](int i) {
        int leader = -1;
        for (int n : {i - 1, i + 1}) {
            if (n < 0 || n >= count || !(nearest[n] < nearest[i])) continue;
            if (leader < 0 || nearest[n] < nearest[leader]) leader = n;
        }
        return leader < 0 || before[leader] >= WAVE_READY;
    };

    for (int i = 0; i < count; ++i) {
        Panel &panel = _panels[i];
        const double a = before[i];
        if (wanted[i]) {
            // The fold delay counts from the last step in which a ball wanted the panel.
            panel.timer = 0.0;
            // The clearance query comes last, so it runs only for panels that are due to move. A
            // blocked panel keeps its amount and tries again on the next step.
            if (a < 1.0 && wave_ready(i) && _sweep_is_clear(i, false))
                panel.amount = std::min(1.0, a + delta * _unfold_speed);
        } else {
            panel.timer += delta;
            if (a > 0.0 && panel.timer >= _fold_delay && _sweep_is_clear(i, true))
                panel.amount = std::max(0.0, a - delta * _unfold_speed * FOLD_RATE);
        }
        if (panel.amount == a) continue;
        _pose(i);
        // Sound is played as a panel leaves either end stop. The hold-off is shared by all panels,
        // so a wave does not trigger one sound per panel.
        if (_sound_hold_off <= 0.0 && (a == 0.0 || a == 1.0)) {
            SpecialFeedback::play(
                this, "bridge", global_transform().xform(V(0, 0, -static_cast<float>(_centre(i)))),
                global_transform().basis.y.normalized());
            _sound_hold_off = SOUND_HOLD_OFF;
        }
        // The min and max above land exactly on 1 and 0, so each signal fires once, in the step of
        // arrival. A listener that changes the shape only queues a rebuild, so `_panels` is not
        // replaced during this loop.
        if (panel.amount >= 1.0 && a < 1.0) panel_opened.emit(i);
        if (panel.amount <= 0.0 && a > 0.0) panel_folded.emit(i);
    }
}

// Takes the box centre in the bridge's own space and tests it in the world. The bridge's panels
// and landings are left out, since a panel would otherwise block itself and its neighbours.
bool UnfoldingBridge::_box_is_clear(const V &size, const V &centre) const {
    std::vector<engine::PhysicsBodyId> exclude;
    for (engine::CollisionObject3D *body : _excluded)
        if (body && body->get_rid()) exclude.push_back(body->get_rid());
    return Clearance::box_is_clear(*this, size,
                                   global_transform() * engine::Transform3D({}, centre), exclude);
}

// Both directions need the swing space free; folding also needs the space above the panel free, so
// it does not drop away under a ball. With 1.4 m panels the swing box spans y -1.545 to 0.305 and
// the upper one -0.35 to 1.85.
bool UnfoldingBridge::_sweep_is_clear(int index, bool closing) const {
    const float c = static_cast<float>(_centre(index));
    const float l = static_cast<float>(_panel_length);
    if (!_box_is_clear(_sweep_box, {0, -l / 2 + 0.08f, -c})) return false;
    return !closing || _box_is_clear(_occupancy_box, {0, 0.75f, -c});
}

}  // namespace velmora

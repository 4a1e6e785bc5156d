/*
 * Finds the traps and keyframe players under a wrapper once, in `_ready`, and from then on runs
 * them together. Traps are posed from the accumulated `_time` on each physics step, while keyframe
 * players advance by themselves and only receive the speed scale and the active flag. Descendants
 * are held by weak reference, so one that is freed later is skipped.
 */
#include "game/level/community_object_motion.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/animation/animation_player.h"
#include "engine/resource/class_db.h"

namespace velmora {

void CommunityObjectMotion::register_class(engine::ClassDB &db) {
    // `preview` and `playing` are plain fields, so loading them only stores a value that `_ready`
    // applies later. The speed goes through its setter, which limits stored values as well.
    db.register_class<CommunityObjectMotion, engine::Node3D>(CLASS_NAME)
        .field("preview", &CommunityObjectMotion::preview, false)
        .field("playing", &CommunityObjectMotion::playing, true)
        .property(
            "animation_speed", [](const CommunityObjectMotion &m) { return m.animation_speed; },
            [](CommunityObjectMotion &m, double value) { m.set_animation_speed(value); }, 1.0)
        .range(MIN_SPEED, MAX_SPEED)
        .method("set_animation_speed",
                [](CommunityObjectMotion &m, const engine::VariantArray &args) {
                    if (!args.empty()) m.set_animation_speed(args[0].as_real());
                    return engine::Variant();
                })
        .method("set_animation_playing",
                [](CommunityObjectMotion &m, const engine::VariantArray &args) {
                    // Called without an argument, this means play; the speed method above ignores
                    // such a call.
                    m.set_animation_playing(args.empty() || args[0].as_bool());
                    return engine::Variant();
                })
        .behaviour();
}

std::vector<engine::Node *> CommunityObjectMotion::controllers() const {
    std::vector<engine::Node *> out;
    for (const auto &controller : _controllers)
        if (engine::Node *node = controller.get()) out.push_back(node);
    return out;
}

void CommunityObjectMotion::set_animation_speed(double value) {
    // NaN would pass a clamp unchanged and freeze every trap on the course.
    animation_speed = std::isfinite(value) ? std::clamp(value, MIN_SPEED, MAX_SPEED) : 1.0;
    for (const auto &player : _players)
        if (engine::AnimationPlayer *p = player.get()) p->set_speed_scale(animation_speed);
}

void CommunityObjectMotion::set_animation_playing(bool value) {
    playing = value;
    if (!_collected) return;
    _update_processing();
    for (const auto &player : _players) {
        engine::AnimationPlayer *p = player.get();
        if (!p) continue;
        p->set_active(playing);
        // A player that was stopped does not resume through the active flag alone, so its autoplay
        // animation is started again.
        if (playing && !p->is_playing() && !p->autoplay().empty()) p->play(p->autoplay());
    }
    // Outside preview a stop is a pause: `_time` and the poses stay, and playing resumes from
    // there.
    if (!playing && preview) {
        _time = 0.0;
        for (const Rest &rest : _rest)
            if (engine::Node3D *node = rest.node.get()) node->set_transform(rest.transform);
        for (const auto &player : _players)
            if (engine::AnimationPlayer *p = player.get()) p->stop();
    }
}

void CommunityObjectMotion::_ready() {
    // Children are ready first, so the traps have taken their own base poses and switched their
    // own clocks on by now; switching those off here leaves this wrapper's clock the only one.
    if (_collected) return;
    const engine::ClassDB &db = engine::ClassDB::instance();
    std::function<void(engine::Node *)> visit = [&](engine::Node *node) {
        for (engine::Node *child : node->children()) {
            // Every spatial descendant is recorded, not just the traps, and before the first
            // `_apply_motion` can move it.
            if (auto *spatial = dynamic_cast<engine::Node3D *>(child))
                _rest.push_back({spatial, spatial->transform()});
            if (db.has_method(*child, "_apply_motion")) {
                child->set_process(false);
                child->set_physics_process(false);
                _controllers.emplace_back(child);
            }
            if (auto *player = dynamic_cast<engine::AnimationPlayer *>(child))
                _players.emplace_back(player);
            visit(child);
        }
    };
    visit(this);
    // Must come before the calls below: `set_animation_playing` returns early until this flag is
    // set.
    _collected = true;
    set_animation_speed(animation_speed);
    set_animation_playing(playing);
}

void CommunityObjectMotion::_update_processing() {
    set_physics_process(playing && !_controllers.empty());
}

void CommunityObjectMotion::_physics_process(double delta) {
    // Traps get the absolute time, not the step, so a speed change alters the rate without a jump.
    // At speed 2, a step of 1/60 s adds 1/30 s.
    _time += delta * animation_speed;
    const engine::ClassDB &db = engine::ClassDB::instance();
    const engine::VariantArray args{engine::Variant(_time)};
    for (const auto &controller : _controllers)
        if (engine::Node *node = controller.get()) db.call(*node, "_apply_motion", args);
}

}  // namespace velmora

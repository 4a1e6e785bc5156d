// The motion behaviour of a placed animated object: drives every trap under its wrapper from one
// clock at an adjustable speed, so a course's traps move alike in play, in preparation and in the
// editor, and, in the editor, returns them to their rest pose when stopped.
//
// The traps' own clocks are switched off when the wrapper first enters the tree; from then on
// each physics step advances `_time` by the step times `animation_speed` and calls
// `_apply_motion(_time)` on every controller, in tree order. `preview`, `playing` and
// `animation_speed` are stored with a packed course.
#pragma once

#include <vector>

#include "engine/core/node_3d.h"
#include "engine/core/object.h"
#include "engine/math/transform_3d.h"

namespace engine {
class AnimationPlayer;
class ClassDB;
}  // namespace engine

namespace velmora {

class CommunityObjectMotion final : public engine::Node3D {
public:
    static constexpr const char *CLASS_NAME = "CommunityObjectMotion";
    static constexpr double MIN_SPEED = 0.1;
    static constexpr double MAX_SPEED = 4.0;

    bool preview = false;
    bool playing = true;
    double animation_speed = 1.0;

    static void register_class(engine::ClassDB &db);

    // Kept within MIN_SPEED..MAX_SPEED; applied to the keyframe players too.
    void set_animation_speed(double value);
    // Before the first tree entry only records the flag; stopping in the editor preview resets
    // the clock and every recorded node to its rest pose.
    void set_animation_playing(bool value);

    double time() const { return _time; }
    // The descendants that answer `_apply_motion`; empty until the first tree entry.
    std::vector<engine::Node *> controllers() const;
    bool has_controllers() const { return !_controllers.empty(); }

    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    struct Rest {
        engine::WeakRef<engine::Node3D> node;
        engine::Transform3D transform;
    };

    void _update_processing();

    double _time = 0.0;
    bool _collected = false;
    std::vector<engine::WeakRef<engine::Node>> _controllers;
    std::vector<engine::WeakRef<engine::AnimationPlayer>> _players;
    std::vector<Rest> _rest;
};

}  // namespace velmora

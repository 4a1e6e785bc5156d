// Plays named keyframe animations on the nodes below its root node (by default its parent):
// the moving parts of packaged course pieces. Each frame (or physics step) a playing, active
// player advances by the frame time times `speed_scale` and writes every track's value to its
// node's property.
//
// The 3D properties `position`, `rotation` (Euler, radians), `scale`, `transform` and `visible`
// are written directly; any other property is set by name through the class registry.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace engine {

class AnimationPlayer : public Node {
public:
    enum class ProcessCallback { ANIMATION_PROCESS_PHYSICS, ANIMATION_PROCESS_IDLE };

    // A non-looping animation reached its end (or its start, played backwards).
    Signal<std::string> animation_finished;

    // Replaces an animation of the same name.
    void add_animation(const std::string &name, std::shared_ptr<Animation> animation);
    void remove_animation(const std::string &name);
    bool has_animation(const std::string &name) const { return _animations.count(name) > 0; }
    std::shared_ptr<Animation> get_animation(const std::string &name) const;
    // Sorted by name.
    std::vector<std::string> get_animation_list() const;

    // Starts `name` from its start (from its end with `from_end`), or carries on when it is the
    // animation already playing; an empty name resumes the assigned animation. `custom_speed`
    // multiplies `speed_scale` (negative plays backwards). An unknown name changes nothing.
    void play(const std::string &name = {}, double custom_speed = 1.0, bool from_end = false);
    void play_backwards(const std::string &name = {}) { play(name, -1.0, true); }
    // Holds the position; `play()` resumes.
    void pause();
    // Ends playback and returns the position to the start, leaving the nodes as they are.
    void stop();
    bool is_playing() const { return _playing; }
    // The animation playing or paused; empty once stopped.
    const std::string &current_animation() const { return _current; }
    // The last animation played, kept after stop.
    const std::string &assigned_animation() const { return _assigned; }
    double current_animation_position() const { return _position; }
    double current_animation_length() const;
    // Moves to `seconds` in the assigned animation; with `update` the nodes take that pose now.
    void seek(double seconds, bool update = false);
    // Advances by `delta` seconds (scaled as a frame is) and applies the pose, also when the
    // player would not process by itself.
    void advance(double delta);

    // An inactive player keeps its state but neither advances nor writes.
    void set_active(bool active);
    bool is_active() const { return _active; }
    // Played when the player first becomes ready.
    void set_autoplay(std::string name) { _autoplay = std::move(name); }
    const std::string &autoplay() const { return _autoplay; }
    void set_speed_scale(double scale) { _speed_scale = scale; }
    double speed_scale() const { return _speed_scale; }
    void set_root_node(std::string path) { _root_node = std::move(path); }
    const std::string &root_node() const { return _root_node; }
    void set_process_callback(ProcessCallback callback);
    ProcessCallback process_callback() const { return _process_callback; }

    const char *class_name() const override { return "AnimationPlayer"; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    void _update_processing();
    void _step(double delta);
    void _apply();
    bool _set_property(Node &node, const std::string &property, const Variant &value);

    std::map<std::string, std::shared_ptr<Animation>> _animations;
    std::string _current;
    std::string _assigned;
    std::string _autoplay;
    std::string _root_node = "..";
    double _position = 0.0;
    double _custom_speed = 1.0;
    double _speed_scale = 1.0;
    // Direction of a ping-pong loop: +1 forward, -1 back.
    int _pingpong = 1;
    bool _playing = false;
    bool _active = true;
    ProcessCallback _process_callback = ProcessCallback::ANIMATION_PROCESS_IDLE;
    // Tracks already reported as not applicable, so the log names each once.
    std::set<std::string> _reported;
};

}  // namespace engine

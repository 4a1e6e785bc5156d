/*
 * Advances a playback position through a named animation and writes the sampled values to nodes.
 * Playing turns on idle or physics processing; those callbacks step the position according to
 * speed and loop mode, then apply the tracks. Two names carry the state: the current one is set
 * while playing or paused, and the assigned one outlives a stop so that seeking and replaying
 * still know their animation. Applying values or emitting the finished signal can run code that
 * deletes the player, so a weak reference is tested before members are touched again.
 */
#include "engine/animation/animation_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node_3d.h"
#include "engine/resource/class_db.h"

namespace engine {

void AnimationPlayer::add_animation(const std::string &name,
                                    std::shared_ptr<Animation> animation) {
    if (!animation) {
        remove_animation(name);
        return;
    }
    // Replacing the animation that is playing does not stop it: the next step looks the name up
    // again and goes on from the same position.
    _animations[name] = std::move(animation);
}

void AnimationPlayer::remove_animation(const std::string &name) {
    if (!_animations.erase(name)) return;
    // Stopping clears the current name but keeps the assigned one, so that is cleared separately.
    if (_current == name) stop();
    if (_assigned == name) _assigned.clear();
}

std::shared_ptr<Animation> AnimationPlayer::get_animation(const std::string &name) const {
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationPlayer::get_animation_list() const {
    std::vector<std::string> names;
    for (const auto &[name, animation] : _animations) names.push_back(name);
    return names;
}

// Starts an animation, or resumes it if it is already the current one; an empty name means the
// assigned one. After a pause the current name is still set, so playback goes on from the same
// position and from_end has no effect. After a stop it is empty, so playback starts over.
void AnimationPlayer::play(const std::string &name, double custom_speed, bool from_end) {
    std::string wanted = name.empty() ? _assigned : name;
    std::shared_ptr<Animation> animation = get_animation(wanted);
    if (!animation) {
        // The parameter hides the node's own name here, hence the explicit this.
        log_error("AnimationPlayer '%s': no animation named '%s'", this->name(), wanted);
        return;
    }
    bool carry_on = wanted == _current;
    _custom_speed = std::isfinite(custom_speed) ? custom_speed : 1.0;
    _playing = true;
    // Must come before the early return, because resuming after a pause has to turn processing
    // back on.
    _update_processing();
    if (carry_on) return;
    _current = wanted;
    _assigned = wanted;
    _pingpong = 1;
    _position = from_end ? animation->length() : 0.0;
    // The first pose shows at once rather than a frame late.
    if (_active) _apply();
}

void AnimationPlayer::pause() {
    _playing = false;
    _update_processing();
}

// Resets position and direction but does not apply a pose, so the animated nodes keep their last
// values.
void AnimationPlayer::stop() {
    _playing = false;
    _current.clear();
    _position = 0.0;
    _pingpong = 1;
    _update_processing();
}

double AnimationPlayer::current_animation_length() const {
    std::shared_ptr<Animation> animation = get_animation(_assigned);
    return animation ? animation->length() : 0.0;
}

// Works on the assigned animation, so it can also pose the nodes after playback has ended. The
// time is clamped to the animation's length, and the playing state is unchanged.
void AnimationPlayer::seek(double seconds, bool update) {
    std::shared_ptr<Animation> animation = get_animation(_assigned);
    if (!animation || !std::isfinite(seconds)) return;
    _position = std::clamp(seconds, 0.0, animation->length());
    if (update) _apply();
}

// Steps by hand even when the player is inactive, by setting the flag for the length of the step.
// It still needs a playing animation.
void AnimationPlayer::advance(double delta) {
    if (!_playing) return;
    bool active = _active;
    _active = true;
    WeakRef<AnimationPlayer> self(this);
    _step(delta);
    if (self) _active = active;
}

void AnimationPlayer::set_active(bool active) {
    _active = active;
}

void AnimationPlayer::set_process_callback(ProcessCallback callback) {
    _process_callback = callback;
    _update_processing();
}

// At most one of the two callbacks is on, and neither while paused or stopped, so a frame is not
// stepped twice.
void AnimationPlayer::_update_processing() {
    bool physics = _process_callback == ProcessCallback::ANIMATION_PROCESS_PHYSICS;
    set_process(_playing && !physics);
    set_physics_process(_playing && physics);
}

void AnimationPlayer::_ready() {
    // Checking first means an autoplay name without an animation is passed over quietly, where
    // play would log an error.
    if (!_autoplay.empty() && has_animation(_autoplay)) play(_autoplay);
}

void AnimationPlayer::_process(double delta) {
    _step(delta);
}

void AnimationPlayer::_physics_process(double delta) {
    _step(delta);
}

// Moves the position by delta times both speeds, which may be negative, then applies the pose.
// Without looping, a position of 0.9 plus 0.2 in an animation of length 1 stops at 1 and finishes.
void AnimationPlayer::_step(double delta) {
    if (!_playing || !_active) return;
    std::shared_ptr<Animation> animation = get_animation(_current);
    if (!animation) {
        stop();
        return;
    }
    double length = animation->length();
    double step = delta * _speed_scale * _custom_speed;
    // A non-finite step would leave the position unusable for later frames.
    if (!std::isfinite(step)) return;
    bool finished = false;
    switch (animation->loop_mode()) {
        case Animation::LoopMode::LOOP_NONE:
            _position += step;
            if (step >= 0.0 && _position >= length) {
                _position = length;
                // A zero step at the end, as with a speed of 0, does not count as finishing.
                finished = step > 0.0;
            } else if (step < 0.0 && _position <= 0.0) {
                _position = 0.0;
                finished = true;
            }
            break;
        case Animation::LoopMode::LOOP_LINEAR:
            // With length 2, 1.8 plus 0.5 wraps to 0.3. Going backwards, 0.2 minus 0.5 leaves
            // -0.3, since fmod keeps the sign, and adding the length gives 1.7.
            _position = length > 0.0 ? std::fmod(_position + step, length) : 0.0;
            if (_position < 0.0) _position += length;
            break;
        case Animation::LoopMode::LOOP_PINGPONG: {
            if (length <= 0.0) {
                _position = 0.0;
                break;
            }
            // The ping-pong as one period of twice the length: forward, then back.
            double period = 2.0 * length;
            // With length 2 the period is 4. At 1.5 on the way back the phase is 2.5; a step of
            // 0.5 makes it 3, which folds to position 1, still going back.
            double phase = _pingpong > 0 ? _position : period - _position;
            phase = std::fmod(phase + step, period);
            if (phase < 0.0) phase += period;
            _pingpong = phase <= length ? 1 : -1;
            _position = phase <= length ? phase : period - phase;
            break;
        }
    }
    WeakRef<AnimationPlayer> self(this);
    _apply();
    if (!self || !finished) return;
    // The name is copied and the state cleared before emitting, so a handler can start another
    // animation without it being undone here.
    std::string done = _current;
    _playing = false;
    _current.clear();
    _update_processing();
    animation_finished.emit(done);
}

// Samples the assigned animation at the current position and writes one property per track. The
// local shared pointer keeps the animation alive even if a setter removes it from the player.
void AnimationPlayer::_apply() {
    std::shared_ptr<Animation> animation = get_animation(_assigned);
    Node *root = get_node(_root_node);
    if (!animation || !root) return;
    WeakRef<AnimationPlayer> self(this);
    for (int i = 0; i < animation->track_count() && self; ++i) {
        const std::string &path = animation->track_path(i);
        // Splits at the first colon: "Arm/Hand:position" gives node "Arm/Hand" and property
        // "position". Without a colon the property is empty and the track ends in the warning
        // below.
        size_t colon = path.find(':');
        std::string node_path = path.substr(0, colon);
        std::string property = colon == std::string::npos ? std::string() : path.substr(colon + 1);
        Node *target = node_path.empty() || node_path == "." ? root : root->get_node(node_path);
        Variant value = animation->value_track_interpolate(i, _position);
        // A track without keys samples to null, which is skipped without a warning.
        if (target && !property.empty() && value.is_null()) continue;
        if (target && !property.empty() && _set_property(*target, property, value)) continue;
        // The insert succeeds the first time a path fails, so a bad track does not log again on
        // later frames.
        if (self && _reported.insert(path).second) {
            log_warning("AnimationPlayer '%s': track '%s' has no %s to animate", name(), path,
                        target ? "property" : "node");
        }
    }
}

bool AnimationPlayer::_set_property(Node &node, const std::string &property,
                                    const Variant &value) {
    using Type = Variant::Type;
    // Common 3D properties go straight to their setters. Other names, other node types and values
    // of another type fall through to the class registry, whose result tells the caller whether
    // the property was set.
    if (auto *n3 = dynamic_cast<Node3D *>(&node)) {
        if (value.type() == Type::VECTOR3) {
            if (property == "position") {
                n3->set_position(value.as_vector3());
                return true;
            }
            if (property == "rotation") {
                n3->set_rotation(value.as_vector3());
                return true;
            }
            if (property == "scale") {
                n3->set_scale(value.as_vector3());
                return true;
            }
        }
        if (property == "transform" && value.type() == Type::TRANSFORM3D) {
            n3->set_transform(value.as_transform3d());
            return true;
        }
        if (property == "visible" && value.type() == Type::BOOL) {
            n3->set_visible(value.as_bool());
            return true;
        }
    }
    return ClassDB::instance().set(node, property, value);
}

}  // namespace engine

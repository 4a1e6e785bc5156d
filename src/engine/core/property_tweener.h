// Moves a value from a start to an end over a duration along an easing curve, writing it through
// a setter each frame: opacity, scale, positions, scroll values, energies, or any custom setter.
// The start is read through the getter when the step begins unless `from` gave one.
#pragma once

#include <functional>
#include <type_traits>

#include "engine/core/tween_types.h"
#include "engine/core/tweener.h"

namespace engine {

namespace detail {
template <class V>
V tween_lerp(const V &a, const V &b, double t) {
    if constexpr (std::is_floating_point_v<V>) {
        return static_cast<V>(a + (b - a) * t);
    } else if constexpr (std::is_integral_v<V>) {
        return static_cast<V>(static_cast<double>(a) + (static_cast<double>(b) - a) * t + 0.5);
    } else {
        return a + (b - a) * static_cast<float>(t);
    }
}
}  // namespace detail

template <class V>
class PropertyTweener final : public Tweener {
public:
    using Getter = std::function<V()>;
    using Setter = std::function<void(const V &)>;

    PropertyTweener(WeakRef<Object> target, bool has_target, Getter getter, Setter setter,
                    V final_value, double duration)
        : _target(std::move(target)),
          _has_target(has_target),
          _getter(std::move(getter)),
          _setter(std::move(setter)),
          _final(final_value),
          _duration(duration) {}

    PropertyTweener *set_trans(TweenTransition trans) {
        _trans = trans;
        _trans_set = true;
        return this;
    }
    PropertyTweener *set_ease(TweenEase ease) {
        _ease = ease;
        _ease_set = true;
        return this;
    }
    PropertyTweener *set_delay(double delay) {
        _delay = delay;
        return this;
    }
    // Starts from this value instead of the current one (written at once when the step begins).
    PropertyTweener *from(const V &value) {
        _from = value;
        _has_from = true;
        return this;
    }
    // The final value is an offset from the start.
    PropertyTweener *as_relative() {
        _relative = true;
        return this;
    }

protected:
    void _start() override;
    bool _step(double &delta) override;
    bool _target_lost() const override { return _has_target && !_target; }

private:
    WeakRef<Object> _target;
    bool _has_target;
    Getter _getter;
    Setter _setter;
    V _final;
    V _initial{};
    V _end{};
    V _from{};
    bool _has_from = false;
    bool _relative = false;
    bool _begun = false;
    double _duration;
    double _delay = 0.0;
    TweenTransition _trans = TweenTransition::TRANS_LINEAR;
    TweenEase _ease = TweenEase::EASE_IN_OUT;
    bool _trans_set = false;
    bool _ease_set = false;
};

}  // namespace engine

// The easing curves a Tween offers, and their closed forms.
#pragma once

namespace engine {

enum class TweenTransition {
    TRANS_LINEAR,
    TRANS_SINE,
    TRANS_QUINT,
    TRANS_QUART,
    TRANS_QUAD,
    TRANS_EXPO,
    TRANS_ELASTIC,
    TRANS_CUBIC,
    TRANS_CIRC,
    TRANS_BOUNCE,
    TRANS_BACK,
};

enum class TweenEase { EASE_IN, EASE_OUT, EASE_IN_OUT, EASE_OUT_IN };

// The eased fraction for progress `p` in 0..1 (0 at 0, 1 at 1; back and elastic overshoot in
// between). Cubic out is 1-(1-p)^3, quad in p^2, sine in-out -(cos(pi p)-1)/2.
double tween_ease(TweenTransition trans, TweenEase ease, double p);

}  // namespace engine

// A value between a minimum and a maximum, kept on a step grid and optionally allowed past
// either end: the model under sliders, scroll bars, progress bars and spin boxes. `page` is the
// part of the range one view shows (scroll bars), so the highest value is max - page.
#pragma once

#include "engine/ui/control.h"

namespace engine {

class Range : public Control {
public:
    Signal<double> value_changed;
    Signal<> changed;  // min, max, step or page

    const char *class_name() const override { return "Range"; }

    void set_min(double min);
    double min() const { return _min; }
    void set_max(double max);
    double max() const { return _max; }
    // Values snap to min + k * step; 0 leaves them free.
    void set_step(double step);
    double step() const { return _step; }
    void set_page(double page);
    double page() const { return _page; }
    void set_value(double value);
    // Sets the value without `value_changed`, for screens showing a stored value.
    void set_value_no_signal(double value);
    double value() const { return _value; }
    void set_rounded(bool rounded);
    void set_allow_greater(bool allow);
    bool allow_greater() const { return _allow_greater; }
    void set_allow_lesser(bool allow);
    bool allow_lesser() const { return _allow_lesser; }
    // 0..1 across the range (page excluded).
    double as_ratio() const;
    void set_as_ratio(double ratio);

protected:
    virtual void _value_changed(double) {}
    double _validated(double value) const;

private:
    void _apply(double value, bool signal);
    double _min = 0, _max = 100, _step = 1, _page = 0, _value = 0;
    bool _rounded = false, _allow_greater = false, _allow_lesser = false;
};

}  // namespace engine

/*
 * Keeps a number within limits and on a step grid. The setters for limits, step and flags store
 * their field and then send the current value through set_value again, so it is corrected under
 * the new rules and value_changed fires only if it moved.
 */
#include "engine/ui/range.h"

#include <algorithm>
#include <cmath>

namespace engine {

double Range::_validated(double v) const {
    if (!std::isfinite(v)) v = _min;
    // Snapping comes before the limits, so a limit can leave the value off the grid: with range
    // 0..10, step 4 and no page, 10 snaps to 12 and is cut back to 10.
    if (_step > 0) v = _min + std::round((v - _min) / _step) * _step;
    if (_rounded) v = std::round(v);
    if (!_allow_greater && v > _max - _page) v = _max - _page;
    if (!_allow_lesser && v < _min) v = _min;
    return v;
}

void Range::_apply(double v, bool signal) {
    v = _validated(v);
    if (v == _value) return;
    _value = v;
    queue_redraw();
    // The hook may destroy this object, so the weak reference is tested before the signal member
    // is touched.
    WeakRef<Range> alive(this);
    _value_changed(v);
    if (signal && alive) value_changed.emit(v);
}

void Range::set_value(double v) {
    _apply(v, true);
}
void Range::set_value_no_signal(double v) {
    _apply(v, false);
}

void Range::set_min(double min) {
    _min = min;
    if (_max < _min) _max = _min;
    changed.emit();
    set_value(_value);
    queue_redraw();
}

void Range::set_max(double max) {
    _max = std::max(max, _min);
    changed.emit();
    set_value(_value);
    queue_redraw();
}

void Range::set_step(double step) {
    _step = std::max(step, 0.0);
    changed.emit();
    set_value(_value);
}

void Range::set_page(double page) {
    _page = std::clamp(page, 0.0, _max - _min);
    changed.emit();
    set_value(_value);
    queue_redraw();
}

void Range::set_rounded(bool rounded) {
    _rounded = rounded;
    set_value(_value);
}

void Range::set_allow_greater(bool allow) {
    _allow_greater = allow;
    set_value(_value);
}

void Range::set_allow_lesser(bool allow) {
    _allow_lesser = allow;
    set_value(_value);
}

double Range::as_ratio() const {
    const double span = _max - _page - _min;
    if (span <= 0) return 0;
    return std::clamp((_value - _min) / span, 0.0, 1.0);
}

void Range::set_as_ratio(double ratio) {
    set_value(_min + std::clamp(ratio, 0.0, 1.0) * (_max - _page - _min));
}

}  // namespace engine

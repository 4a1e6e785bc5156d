/*
 * Evaluates a path of cubic Bezier segments by distance travelled. Edits go through _changed(),
 * which marks the bake stale and then tells the listener; the next distance query runs _bake(),
 * which builds a dense table from distance to Bezier parameter and a list of evenly spaced points.
 * Positions and closest offsets come from the spaced points, while tangents go back through the
 * table to the exact derivative. Baking writes mutable members from const methods, so queries on a
 * stale curve must not run concurrently.
 */
#include "engine/math/curve_3d.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Steps per segment for measuring arc length; the error of the chord sum falls with the square
// of the step, so 256 steps keep sharp bends of game-sized curves well below a millimetre.
constexpr int MEASURE_STEPS = 256;

// Double precision, because arc length is a running sum of many short chords and float rounding
// would build up in it.
struct Point3d {
    double x, y, z;
};

Point3d bezier(const Vector3 &a, const Vector3 &b, const Vector3 &c, const Vector3 &d, double t) {
    double u = 1.0 - t;
    // The weights sum to 1 for any t, so the result does not depend on where the origin lies; at t
    // = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y,
            w0 * a.z + w1 * b.z + w2 * c.z + w3 * d.z};
}

double distance(const Point3d &a, const Point3d &b) {
    double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vector3 to_vector(const Point3d &p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

Vector3 catmull_rom(const Vector3 &p0, const Vector3 &p1, const Vector3 &p2, const Vector3 &p3,
                    float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

}  // namespace

void Curve3D::add_point(const Vector3 &position, const Vector3 &in, const Vector3 &out, int index) {
    Point p{position, in, out};
    if (index < 0 || index >= get_point_count()) {
        _points.push_back(p);
    } else {
        _points.insert(_points.begin() + index, p);
    }
    _changed();
}

void Curve3D::remove_point(int index) {
    if (index < 0 || index >= get_point_count()) return;
    _points.erase(_points.begin() + index);
    _changed();
}

void Curve3D::clear_points() {
    if (_points.empty()) return;
    _points.clear();
    _changed();
}

void Curve3D::set_point_position(int index, const Vector3 &position) {
    if (index < 0 || index >= get_point_count()) return;
    _points[index].position = position;
    _changed();
}

Vector3 Curve3D::get_point_position(int index) const {
    return index < 0 || index >= get_point_count() ? Vector3() : _points[index].position;
}

void Curve3D::set_point_in(int index, const Vector3 &in) {
    if (index < 0 || index >= get_point_count()) return;
    _points[index].in = in;
    _changed();
}

Vector3 Curve3D::get_point_in(int index) const {
    return index < 0 || index >= get_point_count() ? Vector3() : _points[index].in;
}

void Curve3D::set_point_out(int index, const Vector3 &out) {
    if (index < 0 || index >= get_point_count()) return;
    _points[index].out = out;
    _changed();
}

Vector3 Curve3D::get_point_out(int index) const {
    return index < 0 || index >= get_point_count() ? Vector3() : _points[index].out;
}

void Curve3D::set_bake_interval(float interval) {
    // The negated test refuses NaN as well. The interval must stay above zero because _bake()
    // steps by it and sample_baked() divides by it. Setting the current value again neither
    // discards the bake nor calls the listener.
    if (!(interval > 0.0f) || interval == _bake_interval) return;
    _bake_interval = interval;
    _changed();
}

Vector3 Curve3D::sample(int index, float t) const {
    int count = get_point_count();
    if (count == 0) return {};
    // Indices outside the segments give the nearest end point, so a curve with one point returns
    // that point for every index.
    if (index < 0) return _points.front().position;
    if (index >= count - 1) return _points.back().position;
    const Point &a = _points[index], &b = _points[index + 1];
    return to_vector(bezier(a.position, a.position + a.out, b.position + b.in, b.position,
                            std::clamp(static_cast<double>(t), 0.0, 1.0)));
}

void Curve3D::_changed() {
    // The flag is set before the callback so that a listener which queries the curve at once gets
    // a new bake, not the old one.
    _dirty = true;
    if (changed) changed();
}

void Curve3D::_bake() const {
    if (!_dirty) return;
    // Cleared before the early returns, so curves with no point or one point also count as baked
    // until the next change.
    _dirty = false;
    _baked.clear();
    _baked_distance.clear();
    _measure.clear();
    _length = 0.0f;
    if (_points.empty()) return;
    if (_points.size() == 1) {
        _baked.push_back(_points[0].position);
        _baked_distance.push_back(0.0f);
        return;
    }
    // Dense samples with their running arc length, then even resampling by distance.
    std::vector<Point3d> dense;
    std::vector<double> dense_distance;
    dense.push_back(bezier(_points[0].position, _points[0].position, _points[0].position,
                           _points[0].position, 0.0));
    dense_distance.push_back(0.0);
    _measure.push_back({0.0f, 0.0f});
    for (size_t s = 0; s + 1 < _points.size(); ++s) {
        const Point &a = _points[s], &b = _points[s + 1];
        Vector3 c1 = a.position + a.out, c2 = b.position + b.in;
        // Starts at 1 because t = 0 is the end of the previous segment, or the first point, and is
        // already stored.
        for (int i = 1; i <= MEASURE_STEPS; ++i) {
            Point3d p =
                bezier(a.position, c1, c2, b.position, static_cast<double>(i) / MEASURE_STEPS);
            dense_distance.push_back(dense_distance.back() + distance(dense.back(), p));
            dense.push_back(p);
            // The whole part is the segment and the fraction is t: step 64 of segment 2 is stored
            // as 2.25. _derivative_at() splits it again.
            _measure.push_back({static_cast<float>(s) + static_cast<float>(i) / MEASURE_STEPS,
                                static_cast<float>(dense_distance.back())});
        }
    }
    double total = dense_distance.back();
    _length = static_cast<float>(total);
    double interval = _bake_interval;
    size_t j = 0;
    for (int k = 0;; ++k) {
        // Multiplying instead of adding the interval each time keeps rounding errors from piling
        // up along a long path.
        double target = k * interval;
        // The margin keeps a target that all but reaches the end from adding a near duplicate of
        // the last point, which is appended exactly below. A length of 1 with interval 0.4 gives
        // 0, 0.4, 0.8 and 1. A path of zero length stops here at once and bakes to a single point.
        if (target >= total - 1e-6 * std::max(1.0, total)) break;
        while (j + 1 < dense.size() && dense_distance[j + 1] < target) ++j;
        double span = dense_distance[j + 1] - dense_distance[j];
        double f = span > 0.0 ? (target - dense_distance[j]) / span : 0.0;
        const Point3d &p = dense[j], &q = dense[j + 1];
        _baked.push_back(
            to_vector({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f}));
        _baked_distance.push_back(static_cast<float>(target));
    }
    _baked.push_back(_points.back().position);
    _baked_distance.push_back(_length);
}

// Needs a finished bake, which the caller must have run. It finds the first table entry at or past
// the offset, interpolates the Bezier parameter from the entry before it, and differentiates that
// segment. The result is not unit length and can be zero.
Vector3 Curve3D::_derivative_at(float offset) const {
    if (_measure.size() < 2) return {};
    auto it = std::lower_bound(_measure.begin(), _measure.end(), offset,
                               [](const Measure &m, float d) { return m.distance < d; });
    if (it == _measure.end()) it = _measure.end() - 1;
    float parameter = it->parameter;
    if (it != _measure.begin() && it->distance > offset) {
        const Measure &prev = *(it - 1);
        float span = it->distance - prev.distance;
        float f = span > 0.0f ? (offset - prev.distance) / span : 0.0f;
        parameter = prev.parameter + (it->parameter - prev.parameter) * f;
    }
    // The end of the path has no segment of its own: with three points its parameter is 2, which
    // becomes segment 1 with t = 1.
    int segment = std::min(static_cast<int>(parameter), get_point_count() - 2);
    float t = std::clamp(parameter - segment, 0.0f, 1.0f);
    const Point &a = _points[segment], &b = _points[segment + 1];
    Vector3 p0 = a.position, p1 = a.position + a.out, p2 = b.position + b.in, p3 = b.position;
    float u = 1.0f - t;
    // At t = 0 this is three times the outgoing handle, so a zero handle there gives a zero
    // vector.
    return (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
}

float Curve3D::get_baked_length() const {
    _bake();
    return _length;
}

std::vector<Vector3> Curve3D::get_baked_points() const {
    _bake();
    return _baked;
}

Vector3 Curve3D::sample_baked(float offset, bool cubic) const {
    _bake();
    if (_baked.empty()) return {};
    // The negated comparison also sends a NaN offset to the first point, before it could be turned
    // into an index.
    if (_baked.size() == 1 || !(offset > 0.0f)) return _baked.front();
    if (offset >= _length) return _baked.back();
    // Baked points sit at whole multiples of the interval, except the last one.
    int i =
        std::min(static_cast<int>(offset / _bake_interval), static_cast<int>(_baked.size()) - 2);
    while (i > 0 && _baked_distance[i] > offset) --i;
    while (i + 2 < static_cast<int>(_baked.size()) && _baked_distance[i + 1] <= offset) ++i;
    // The two loops above correct a division that rounding put one point off. The span is
    // measured, not taken as the interval, because the last one may be shorter.
    float span = _baked_distance[i + 1] - _baked_distance[i];
    float f = span > 0.0f ? std::clamp((offset - _baked_distance[i]) / span, 0.0f, 1.0f) : 0.0f;
    if (!cubic) return _baked[i].lerp(_baked[i + 1], f);
    // Past the ends the spline needs a neighbour: mirror the next point through the end point.
    Vector3 before = i > 0 ? _baked[i - 1] : _baked[0] * 2.0f - _baked[1];
    int last = static_cast<int>(_baked.size()) - 1;
    Vector3 after = i + 2 <= last ? _baked[i + 2] : _baked[last] * 2.0f - _baked[last - 1];
    return catmull_rom(before, _baked[i], _baked[i + 1], after, f);
}

Vector3 Curve3D::sample_baked_tangent(float offset) const {
    _bake();
    // Covers an empty curve, a single point and points that all coincide. Past this line the
    // length is positive, so the clamp below has a valid range.
    if (_length <= 0.0f) return Vector3::forward();
    Vector3 derivative = _derivative_at(std::clamp(offset, 0.0f, _length));
    if (derivative.length_squared() > 1e-12f) return derivative.normalized();
    // A zero handle at an end point has no derivative there: a central difference over a small
    // fraction of the path, shifted inside at the ends.
    float h = std::min(0.05f, _length * 0.5f);
    // As h is at most half the length, the upper bound cannot drop below zero. On a path 10 long,
    // offset 0 compares the positions at 0 and 0.1, and offset 10 those at 9.9 and 10.
    float a = std::clamp(offset - h, 0.0f, _length - 2.0f * h);
    Vector3 d = sample_baked(a + 2.0f * h, true) - sample_baked(a, true);
    Vector3 t = d.normalized();
    return t == Vector3() ? Vector3::forward() : t;
}

Transform3D Curve3D::sample_baked_with_rotation(float offset, bool cubic, const Vector3 &up) const {
    return {Basis::looking_at(sample_baked_tangent(offset), up), sample_baked(offset, cubic)};
}

// Projects the point onto every straight chord between baked points, so the cost grows with their
// number and the precision depends on the bake interval. When two places are equally near, the one
// earlier on the path wins.
float Curve3D::get_closest_offset(const Vector3 &point) const {
    _bake();
    if (_baked.size() < 2) return 0.0f;
    // A negative distance means no candidate yet, since squared distances cannot be negative.
    float best_offset = 0.0f, best_distance = -1.0f;
    for (size_t i = 0; i + 1 < _baked.size(); ++i) {
        Vector3 a = _baked[i], ab = _baked[i + 1] - a;
        float l2 = ab.length_squared();
        float f = l2 > 0.0f ? std::clamp((point - a).dot(ab) / l2, 0.0f, 1.0f) : 0.0f;
        float d = point.distance_squared_to(a + ab * f);
        if (best_distance < 0.0f || d < best_distance) {
            best_distance = d;
            best_offset = _baked_distance[i] + (_baked_distance[i + 1] - _baked_distance[i]) * f;
        }
    }
    return best_offset;
}

}  // namespace engine

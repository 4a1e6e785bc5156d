// A 3D path of cubic Bezier segments: each point has an incoming and an outgoing handle relative
// to itself. The path is baked into points spaced evenly by arc length, so positions and frames
// are taken by distance along the path, not by the Bezier parameter.
#pragma once

#include <functional>
#include <vector>

#include "engine/math/transform_3d.h"
#include "engine/math/vector3.h"

namespace engine {

class Curve3D {
public:
    static constexpr float DEFAULT_BAKE_INTERVAL = 0.2f;

    // Called after every change of the points or the bake interval.
    std::function<void()> changed;

    int get_point_count() const { return static_cast<int>(_points.size()); }
    // Inserts at `index`, or appends when `index` is out of range (the default).
    void add_point(const Vector3 &position, const Vector3 &in = {}, const Vector3 &out = {},
                   int index = -1);
    void remove_point(int index);
    void clear_points();
    // Out-of-range indices are ignored by the setters and give the zero vector from the getters.
    void set_point_position(int index, const Vector3 &position);
    Vector3 get_point_position(int index) const;
    void set_point_in(int index, const Vector3 &in);
    Vector3 get_point_in(int index) const;
    void set_point_out(int index, const Vector3 &out);
    Vector3 get_point_out(int index) const;

    // Spacing of the baked points; values at or below zero are refused.
    void set_bake_interval(float interval);
    float get_bake_interval() const { return _bake_interval; }

    // Point on segment `index` (from point index to index + 1) at Bezier parameter t in 0..1.
    Vector3 sample(int index, float t) const;

    // Arc length of the whole path (0 with fewer than two points).
    float get_baked_length() const;
    // The baked points, from the first point to the last, spaced by the bake interval (the last
    // spacing may be shorter).
    std::vector<Vector3> get_baked_points() const;
    // Position at `offset` metres along the path, clamped to the ends. `cubic` interpolates
    // between baked points with a Catmull-Rom spline instead of straight lines.
    Vector3 sample_baked(float offset, bool cubic = false) const;
    // Unit direction of travel at `offset`, from the Bezier derivative where the path has one;
    // (0, 0, -1) for a path without length.
    Vector3 sample_baked_tangent(float offset) const;
    // Frame at `offset`: origin on the path, -z along the direction of travel, y as close to
    // `up` as it can be while perpendicular to it.
    Transform3D sample_baked_with_rotation(float offset, bool cubic = false,
                                           const Vector3 &up = Vector3::up()) const;
    // Distance along the path of the baked position closest to `point`.
    float get_closest_offset(const Vector3 &point) const;

private:
    struct Point {
        Vector3 position, in, out;
    };

    void _changed();
    void _bake() const;
    Vector3 _derivative_at(float offset) const;

    std::vector<Point> _points;
    float _bake_interval = DEFAULT_BAKE_INTERVAL;
    // Baking is lazy: the points are rebuilt on the first query after a change.
    mutable bool _dirty = true;
    // Dense samples of the Bezier parameter (segment index + t) with their arc distance.
    struct Measure {
        float parameter, distance;
    };
    mutable std::vector<Measure> _measure;
    mutable std::vector<Vector3> _baked;
    mutable std::vector<float> _baked_distance;
    mutable float _length = 0.0f;
};

}  // namespace engine

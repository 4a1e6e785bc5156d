/*
 * Stores keyframe tracks and samples them at a given time. Track indices are checked through one
 * lookup, so an unknown index gives an empty or default result instead of a bad access. Insertion
 * keeps the keys of a track sorted by time with no two at the same time, and sampling relies on
 * that order for its binary search. Sampling finds the two keys around the time and hands their
 * values and a weight to the static blend.
 */
#include "engine/animation/animation.h"

#include <algorithm>
#include <cmath>

namespace engine {

// NaN and infinities become 0, as do negative lengths, so players can clamp and wrap against the
// result.
void Animation::set_length(double seconds) {
    _length = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

int Animation::add_track(std::string path) {
    _tracks.push_back({std::move(path), InterpolationType::INTERPOLATION_LINEAR, {}});
    return track_count() - 1;
}

// Later tracks move down by one, so indices past the removed track must be looked up again.
void Animation::remove_track(int track) {
    if (_track(track)) _tracks.erase(_tracks.begin() + track);
}

int Animation::find_track(const std::string &path) const {
    // Paths may repeat, since adding does not check for duplicates; the first match wins.
    for (int i = 0; i < track_count(); ++i)
        if (_tracks[i].path == path) return i;
    return -1;
}

// The pointer goes into the vector, so it must not be kept across adding or removing tracks.
const Animation::Track *Animation::_track(int track) const {
    return track >= 0 && track < track_count() ? &_tracks[track] : nullptr;
}

const std::string &Animation::track_path(int track) const {
    // Static, so that a reference can be returned for an unknown track too.
    static const std::string none;
    const Track *t = _track(track);
    return t ? t->path : none;
}

void Animation::track_set_interpolation_type(int track, InterpolationType type) {
    if (_track(track)) _tracks[track].interpolation = type;
}

Animation::InterpolationType Animation::track_get_interpolation_type(int track) const {
    const Track *t = _track(track);
    return t ? t->interpolation : InterpolationType::INTERPOLATION_LINEAR;
}

int Animation::track_insert_key(int track, double time, Variant value) {
    // A NaN time would compare false with everything and break the sorted order.
    if (!_track(track) || !std::isfinite(time)) return -1;
    std::vector<Key> &keys = _tracks[track].keys;
    // Finds the first key not earlier than the new time. With keys at 0, 1 and 2, inserting at 1.5
    // returns index 2 and shifts the last key to 3, while inserting at 1 replaces that value and
    // returns 1.
    auto it = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const Key &k, double t) { return k.time < t; });
    if (it != keys.end() && it->time == time) {
        it->value = std::move(value);
    } else {
        it = keys.insert(it, Key{time, std::move(value)});
    }
    return static_cast<int>(it - keys.begin());
}

void Animation::track_remove_key(int track, int key) {
    // The count is 0 for an unknown track, so this one test rejects a bad track as well as a bad
    // key.
    if (key < 0 || key >= track_get_key_count(track)) return;
    _tracks[track].keys.erase(_tracks[track].keys.begin() + key);
}

int Animation::track_get_key_count(int track) const {
    const Track *t = _track(track);
    return t ? static_cast<int>(t->keys.size()) : 0;
}

double Animation::track_get_key_time(int track, int key) const {
    if (key < 0 || key >= track_get_key_count(track)) return 0.0;
    return _tracks[track].keys[key].time;
}

Variant Animation::track_get_key_value(int track, int key) const {
    if (key < 0 || key >= track_get_key_count(track)) return {};
    return _tracks[track].keys[key].value;
}

Variant Animation::interpolate(const Variant &a, const Variant &b, double weight) {
    using Type = Variant::Type;
    float w = static_cast<float>(weight);
    bool numbers = (a.type() == Type::REAL || a.type() == Type::INT) &&
                   (b.type() == Type::REAL || b.type() == Type::INT);
    if (numbers) {
        double value = a.as_real() + (b.as_real() - a.as_real()) * weight;
        // Two integers give a rounded integer, halves away from zero: 1 to 4 at weight 0.5 is 2.5,
        // so 3. If either is real, the result stays real.
        if (a.type() == Type::INT && b.type() == Type::INT)
            return static_cast<std::int64_t>(std::llround(value));
        return value;
    }
    if (a.type() != b.type()) return a;
    switch (a.type()) {
        case Type::VECTOR2:
            return a.as_vector2().lerp(b.as_vector2(), w);
        case Type::VECTOR3:
            return a.as_vector3().lerp(b.as_vector3(), w);
        case Type::COLOR:
            return a.as_color().lerp(b.as_color(), w);
        case Type::TRANSFORM3D:
            return a.as_transform3d().interpolate_with(b.as_transform3d(), w);
        default:
            return a;
    }
}

Variant Animation::value_track_interpolate(int track, double time) const {
    const Track *t = _track(track);
    if (!t || t->keys.empty()) return {};
    const std::vector<Key> &keys = t->keys;
    // Written as a negation so that a NaN time also lands here and gets the first key's value.
    if (!(time > keys.front().time)) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The first key after `time`; the one before it starts the segment.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](double v, const Key &k) { return v < k.time; });
    // Time now lies strictly between the first and last key, so the search result is neither the
    // beginning nor the end and stepping back one is valid.
    const Key &from = *(next - 1);
    if (t->interpolation == InterpolationType::INTERPOLATION_DISCRETE) return from.value;
    // Keys at 1 and 3 sampled at 1.5 give a span of 2 and a weight of 0.25.
    double span = next->time - from.time;
    return interpolate(from.value, next->value, span > 0.0 ? (time - from.time) / span : 0.0);
}

}  // namespace engine

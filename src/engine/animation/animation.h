// A keyframe clip: tracks that each drive one property of one node over time. A track's path is
// "Node/Path:property", relative to the root node of the player that plays it ("." or an empty
// node part for the root node itself). Shared data: players hold it by pointer.
#pragma once

#include <string>
#include <vector>

#include "engine/core/variant.h"

namespace engine {

class Animation {
public:
    enum class LoopMode { LOOP_NONE, LOOP_LINEAR, LOOP_PINGPONG };
    // Linear blends reals, vectors, colours and transforms (rotation by the shortest arc);
    // other kinds, and keys of different kinds, hold each key's value until the next key.
    enum class InterpolationType { INTERPOLATION_DISCRETE, INTERPOLATION_LINEAR };

    // Seconds; at least 0.
    void set_length(double seconds);
    double length() const { return _length; }
    void set_loop_mode(LoopMode mode) { _loop_mode = mode; }
    LoopMode loop_mode() const { return _loop_mode; }

    // Returns the new track's index.
    int add_track(std::string path);
    void remove_track(int track);
    int track_count() const { return static_cast<int>(_tracks.size()); }
    // -1 when no track has `path`.
    int find_track(const std::string &path) const;
    // Empty for an unknown track.
    const std::string &track_path(int track) const;
    void track_set_interpolation_type(int track, InterpolationType type);
    InterpolationType track_get_interpolation_type(int track) const;

    // Keys stay sorted by time; a key at the time of an existing one replaces it. Returns the
    // key's index, or -1 for an unknown track or a time that is not finite.
    int track_insert_key(int track, double time, Variant value);
    void track_remove_key(int track, int key);
    int track_get_key_count(int track) const;
    double track_get_key_time(int track, int key) const;
    Variant track_get_key_value(int track, int key) const;

    // The track's value at `time`: the first key's value before it, the last key's after it;
    // null for a track without keys.
    Variant value_track_interpolate(int track, double time) const;

    // A Variant blend of two values, or `a` when they cannot be blended.
    static Variant interpolate(const Variant &a, const Variant &b, double weight);

private:
    struct Key {
        double time = 0.0;
        Variant value;
    };
    struct Track {
        std::string path;
        InterpolationType interpolation = InterpolationType::INTERPOLATION_LINEAR;
        std::vector<Key> keys;
    };
    const Track *_track(int track) const;

    double _length = 1.0;
    LoopMode _loop_mode = LoopMode::LOOP_NONE;
    std::vector<Track> _tracks;
};

}  // namespace engine

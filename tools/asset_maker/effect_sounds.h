// The course-play effect sounds, synthesised: no samples, the same bytes on every run.
//   transit_particle_spawn.wav   1.58 s: a rising shimmer of swept noise and bell partials that
//                                gathers into a bright bloom (the ball materialising)
//   transit_particle_finish.wav  1.46 s: a bloom that dissolves downward into sparkling dust
//   checkpoint_quantum_mark.wav  0.82 s: a two-note crystal chime over a soft low pulse
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora::asset_maker {

inline constexpr int EFFECT_RATE = 44100;
inline constexpr int EFFECT_CHANNELS = 2;

struct EffectSound {
    std::string file_name;
    double seconds;
    // Interleaved stereo samples, peak-normalised.
    std::function<std::vector<float>()> make;
};

const std::vector<EffectSound> &effect_sounds();

std::vector<float> make_transit_spawn();
std::vector<float> make_transit_finish();
std::vector<float> make_checkpoint_mark();

}  // namespace velmora::asset_maker

// The course-play effect sounds, synthesised: no samples, the same bytes on every run.
//   transit_particle_spawn.wav   1.58 s: a rising shimmer of swept noise and bell partials that
//                                gathers into a bright bloom (the ball materialising)
//   transit_particle_finish.wav  1.46 s: a bloom that dissolves downward into sparkling dust
//   checkpoint_quantum_mark.wav  0.82 s: a two-note crystal chime over a soft low pulse
// The interface clicks, knocks on small pieces of hard wood:
//   menu_scroll_wood.wav         a light high tick
//   menu_select_wood.wav         two knocks, the second lower and fuller
// And the intro film's sound track (a ball rolling in, taps as the letters rise, a bell chord,
// the shimmer of a light sweep), timed by the INTRO_ moments below.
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

// Moments of the intro film (seconds) that its picture and its sound share.
inline constexpr double INTRO_SECONDS = 6.0;
inline constexpr double INTRO_FIRST_LETTER = 0.95;
inline constexpr double INTRO_LETTER_STEP = 0.2;
inline constexpr double INTRO_CHIME = 2.55;
inline constexpr double INTRO_SWEEP = 3.1;

const std::vector<EffectSound> &effect_sounds();
const std::vector<EffectSound> &menu_sounds();

std::vector<float> make_transit_spawn();
std::vector<float> make_transit_finish();
std::vector<float> make_checkpoint_mark();
std::vector<float> make_menu_scroll();
std::vector<float> make_menu_select();
std::vector<float> make_intro_sound(double seconds);

}  // namespace velmora::asset_maker

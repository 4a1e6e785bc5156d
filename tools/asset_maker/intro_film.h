// The studio intro film: over a drifting sky a golden ball rolls in along a baseline, each letter
// of "Velmora" rising behind it as it passes; the ball settles as the full stop with a ring of
// light and a bell chord, a light sweeps across the name, and the name and ball fade away into
// the sky that the start screen opens on. Frames and sound are drawn in code; the letters come
// from a font file given by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::asset_maker {

inline constexpr int INTRO_SIZE = 800;
inline constexpr int INTRO_FPS = 30;

// The whole film as Ogg Theora with a Vorbis track; false with `error` set on failure.
bool make_intro_film(const std::string &font_file, std::vector<uint8_t> &out, std::string &error);
// One frame of the film as a PNG, to look at while tuning it.
bool write_intro_frame(const std::string &font_file, int frame, const std::string &path);

}  // namespace velmora::asset_maker

// Writes 16-bit PCM WAV files from floating-point samples in -1..1 (clipped beyond).
#pragma once

#include <string>
#include <vector>

namespace velmora::asset_maker {

// `frames` holds interleaved samples of `channels` channels. False when the file cannot be
// written.
bool write_wav(const std::string &path, const std::vector<float> &frames, int channels, int rate);

}  // namespace velmora::asset_maker

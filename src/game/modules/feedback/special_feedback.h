// The cue player every special module marks its moments with: a burst of light at a point in
// the world and a positional sound, each cue refused for a short cooldown per owner, at most six
// bursts per owner at once. The sound of each cue is loaded once per process.
#pragma once

#include <array>
#include <string_view>

#include "engine/math/color.h"
#include "engine/math/vector3.h"

namespace engine {
class Node3D;
}  // namespace engine

namespace velmora {

class SpecialFeedback final {
public:
    static constexpr std::array<std::string_view, 16> CUES = {
        "boost", "wind",          "teleport", "switch",     "door",  "crack", "break", "restore",
        "push",  "cannon_charge", "cannon",   "trampoline", "brake", "tube",  "size",  "bridge"};
    static constexpr int MAX_BURSTS = 6;
    static constexpr const char *BURST_NAME = "SpecialFeedback";
    static constexpr const char *SOUND_NAME = "SpecialSFX";
    static constexpr const char *META_PREFIX = "special_feedback_";

    static bool is_cue(std::string_view cue);
    static double cooldown(std::string_view cue);
    static engine::Color color(std::string_view cue);
    // The level in dB of the cue's sound.
    static float volume_db(std::string_view cue);
    // "Module/Special/Audio/<cue>.wav".
    static std::string sound_path(std::string_view cue);

    // Plays `cue` for `owner` at the world point `at`, its burst turned toward `normal`.
    static void play(engine::Node3D *owner, std::string_view cue, const engine::Vector3 &at,
                     const engine::Vector3 &normal = engine::Vector3::up());

    // Forgets the loaded sounds (tests that install other sound files).
    static void forget_sounds();
};

}  // namespace velmora

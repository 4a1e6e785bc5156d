// Paces a loop that runs in real time to the physics rate: wait() returns when the next frame is
// due. A frame that ran long does not make the next ones rush to catch up; they are paced anew
// from then. Only for loops shown in a real window: tests step their tree on a manual clock.
#pragma once

#include <chrono>
#include <thread>

#include "engine/core/scene_tree.h"

namespace engine {

class FramePacer {
public:
    static constexpr std::chrono::microseconds FRAME_LENGTH{1000000 /
                                                            SceneTree::PHYSICS_TICKS_PER_SECOND};

    void wait() {
        _next += FRAME_LENGTH;
        const auto now = std::chrono::steady_clock::now();
        if (_next < now) _next = now;
        std::this_thread::sleep_until(_next);
    }

private:
    std::chrono::steady_clock::time_point _next = std::chrono::steady_clock::now();
};

}  // namespace engine

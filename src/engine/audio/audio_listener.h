// Where 3D sound is heard from. A view that players look through (an off-screen or window
// viewport) lends its current camera's place to the sounds below it; the audio side asks that
// view through this interface and so stays free of the renderer.
#pragma once

#include <optional>

#include "engine/math/transform_3d.h"

namespace engine {

class Node;

class AudioListenerHost {
public:
    virtual ~AudioListenerHost() = default;
    // The listening transform in world space; nullopt while the view has no camera.
    virtual std::optional<Transform3D> audio_listener_transform() const = 0;

    // The nearest host above `node` (not the node itself); null when there is none.
    static const AudioListenerHost *find_for(const Node *node);
};

}  // namespace engine

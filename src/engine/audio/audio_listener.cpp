/*
 * Climbs from a node's parent towards the root and returns the first ancestor that `dynamic_cast`
 * recognises as a listener host.
 */
#include "engine/audio/audio_listener.h"

#include "engine/core/node.h"

namespace engine {

const AudioListenerHost *AudioListenerHost::find_for(const Node *node) {
    for (const Node *p = node ? node->parent() : nullptr; p; p = p->parent())
        if (auto *host = dynamic_cast<const AudioListenerHost *>(p)) return host;
    return nullptr;
}

}  // namespace engine

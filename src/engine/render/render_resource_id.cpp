/*
 * Hands out ids from one atomic counter, thread-safe and starting at 1, which leaves 0 free.
 */
#include "engine/render/render_resource_id.h"

#include <atomic>

namespace engine {

uint64_t next_render_resource_id() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

}  // namespace engine

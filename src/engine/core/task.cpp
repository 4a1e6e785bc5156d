#include "engine/core/task.h"

#include <cstdlib>

#include "engine/core/log.h"

namespace engine::detail {

void task_unhandled_exception() {
    // Engine code does not throw; an exception escaping a coroutine is a programming fault.
    log_error("Unhandled exception in a coroutine");
    std::abort();
}

}  // namespace engine::detail

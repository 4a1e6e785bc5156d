/*
 * Keeps one atomic countdown per operation kind, where zero means disarmed, plus a flag for the
 * simulated crash.
 */
#include "engine/io/io_faults.h"

namespace engine {

std::atomic<int> IoFaults::_countdown[int(Operation::Count)] = {};
std::atomic<bool> IoFaults::_crashed{false};

void IoFaults::fail_nth(Operation operation, int nth) {
    _countdown[int(operation)].store(nth > 0 ? nth : 0);
}

void IoFaults::reset() {
    for (auto &countdown : _countdown) countdown.store(0);
    _crashed.store(false);
}

// After fail_nth(Write, 3) the calls step 3, 2, 1 and the third returns true, leaving 0. The
// exchange lets only one thread take each step; a lost race reloads `value`.
bool IoFaults::should_fail(Operation operation) {
    auto &countdown = _countdown[int(operation)];
    int value = countdown.load();
    while (value > 0) {
        if (countdown.compare_exchange_weak(value, value - 1)) {
            if (value != 1) return false;
            if (operation == Operation::CrashBeforeRename) _crashed.store(true);
            return true;
        }
    }
    return false;
}

}  // namespace engine

/*
 * Implements both clocks: one reads the system's steady and wall time, the other adds up the
 * seconds it is given.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {
std::int64_t steady_nsec() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

SystemClock::SystemClock() : _start_nsec(steady_nsec()) {}

std::uint64_t SystemClock::ticks_usec() const {
    return static_cast<std::uint64_t>((steady_nsec() - _start_nsec) / 1000);
}

double SystemClock::unix_time() const {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

ManualClock::ManualClock(double unix_time) : _unix_offset(unix_time) {}

std::uint64_t ManualClock::ticks_usec() const {
    return static_cast<std::uint64_t>(std::llround(_elapsed.load() * 1e6));
}

double ManualClock::unix_time() const {
    return _unix_offset.load() + _elapsed.load();
}

void ManualClock::advance(double seconds) {
    // Written as a negation so that NaN is rejected too.
    if (!(seconds > 0.0)) return;
    // The load and the store are separate steps, so only one thread may advance the clock; others
    // may read.
    _elapsed.store(_elapsed.load() + seconds);
}

void ManualClock::set_unix_time(double unix_time) {
    // Takes off the elapsed time that unix_time() adds back: after 10 seconds, setting 1000 stores
    // 990.
    _unix_offset.store(unix_time - _elapsed.load());
}

}  // namespace engine

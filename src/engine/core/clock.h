// Where the engine reads time: a monotonic clock (since start, keeps counting in the background)
// and the wall clock in Unix seconds. Everything that measures time takes a `Clock`, so tests
// inject a `ManualClock` and nothing waits on real time.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;

    // Microseconds since the clock started; never goes backwards.
    virtual std::uint64_t ticks_usec() const = 0;
    // Seconds since 1970-01-01 UTC, with a fraction.
    virtual double unix_time() const = 0;

    std::uint64_t ticks_msec() const { return ticks_usec() / 1000; }
    double seconds() const { return static_cast<double>(ticks_usec()) / 1e6; }
    std::int64_t unix_seconds() const { return static_cast<std::int64_t>(unix_time()); }
};

// The operating system's steady and wall clocks.
class SystemClock final : public Clock {
public:
    SystemClock();
    std::uint64_t ticks_usec() const override;
    double unix_time() const override;

private:
    std::int64_t _start_nsec;
};

// A clock that moves only when told to. Time is kept as a count of seconds in double precision
// and read rounded to the microsecond, so sixty advances of 1/60 s read exactly one second.
// Safe to read from worker threads while the main thread advances it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double unix_time = 1767225600.0);  // 2026-01-01T00:00:00

    std::uint64_t ticks_usec() const override;
    double unix_time() const override;

    // Moves both clocks forward; negative amounts are ignored.
    void advance(double seconds);
    void advance_usec(std::uint64_t usec) { advance(static_cast<double>(usec) / 1e6); }
    // Sets the wall clock alone (the monotonic clock never goes back).
    void set_unix_time(double unix_time);

private:
    std::atomic<double> _elapsed{0.0};
    std::atomic<double> _unix_offset;
};

}  // namespace engine

// Times the project's way of doing some work against a baseline doing the same work with the
// library underneath, in alternating rounds of one benchmark, so that load from the rest of the
// machine falls on both alike. Reports both per-iteration times and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace velmora_bench {

class Paired {
public:
    // Each returns the seconds the work took.
    template <class F>
    double project(F &&work) {
        double s = _time(work);
        _project += s;
        return s;
    }
    template <class F>
    double baseline(F &&work) {
        double s = _time(work);
        _baseline += s;
        return s;
    }

    // `ratio` is the project's time over the baseline's (how many times slower the project
    // is), or with `as_rate` the baseline's time over the project's (the project's rate as a
    // fraction of the baseline's). Times are per iteration, or per one of `per_iteration`
    // pieces of work in each.
    void report(benchmark::State &state, const std::string &ratio, bool as_rate,
                int per_iteration = 1) const {
        double n = static_cast<double>(state.iterations()) * per_iteration;
        if (n <= 0 || _project <= 0 || _baseline <= 0) return;
        state.counters["project_us"] = _project * 1e6 / n;
        state.counters["baseline_us"] = _baseline * 1e6 / n;
        state.counters[ratio] = as_rate ? _baseline / _project : _project / _baseline;
    }

private:
    template <class F>
    double _time(F &work) {
        auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    double _project = 0, _baseline = 0;
};

}  // namespace velmora_bench

// The main of every bench: the allocator is set up as the game's programs set it up, so a bench
// measures the game's work as it runs there.
#include <benchmark/benchmark.h>

#include "engine/platform/allocator_setup.h"

int main(int argc, char **argv) {
    engine::set_up_allocator_for_frames();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

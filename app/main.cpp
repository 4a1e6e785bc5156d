// The velmora program: starts the engine and the game and runs the main loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/build_info.h"

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", engine::ENGINE_REVISION);
            return EXIT_SUCCESS;
        }
    }
    return EXIT_SUCCESS;
}

/*
 * Writes the settings file that start_leaderboards() hands to the leaderboard service, with one
 * board for the full game and one for each level from 1 to 37.
 */
#include "screens_fixture.h"

#include <cstdio>

#include "engine/io/config_file.h"
#include "engine/io/file_system.h"

namespace velmora::test {

void ScreensTest::write_boards() {
    engine::make_folder("userdata://addon");
    engine::ConfigFile file;
    file.set_value("leaderboards", "full_game", "board-full");
    for (int level = 1; level <= 37; ++level) {
        char key[24];
        // Only the key is padded: level 7 gives level_07 with the value board-7.
        std::snprintf(key, sizeof key, "level_%02d", level);
        file.set_value("leaderboards", key, "board-" + std::to_string(level));
    }
    file.save("userdata://addon/services.cfg");
}

}  // namespace velmora::test

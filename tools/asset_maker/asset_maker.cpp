// velmora_asset_maker: writes the packaged assets that are made from code.
//
//   velmora_asset_maker effects DIR   the course-play effect sounds (transit appearing, transit
//                                     finish, checkpoint), 44.1 kHz stereo 16-bit WAV
#include <cstdio>
#include <filesystem>
#include <string>

#include "effect_sounds.h"
#include "wav_writer.h"

int main(int argc, char **argv) {
    using namespace velmora::asset_maker;
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("usage: velmora_asset_maker effects DIR\n");
        return 0;
    }
    if (argc != 3 || std::string(argv[1]) != "effects") {
        std::fprintf(stderr, "usage: velmora_asset_maker effects DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[2];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    for (const EffectSound &sound : effect_sounds()) {
        const std::string path = (dir / sound.file_name).string();
        if (!write_wav(path, sound.make(), EFFECT_CHANNELS, EFFECT_RATE)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

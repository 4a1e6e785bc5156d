// velmora_asset_maker: writes the packaged assets that are made from code.
//
//   velmora_asset_maker effects DIR       the course-play effect sounds (transit appearing,
//                                         transit finish, checkpoint), 44.1 kHz stereo 16-bit WAV
//   velmora_asset_maker menu-sounds DIR   the interface's wooden clicks (scroll, select)
//   velmora_asset_maker sky FILE          the menus' sky panorama, 2560 x 1440 JPEG
//   velmora_asset_maker wood FILE         the light wood colour texture, 1024 x 1024 PNG
//   velmora_asset_maker intro FONT FILE   the studio intro film, Ogg Theora with Vorbis, its
//                                         letters drawn from the font file FONT
//   velmora_asset_maker intro-frame FONT N FILE   frame N of that film as a PNG, for review
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "effect_sounds.h"
#include "intro_film.h"
#include "ogg_writer.h"
#include "sky_picture.h"
#include "wav_writer.h"
#include "wood_texture.h"

namespace {

using namespace velmora::asset_maker;

constexpr const char *USAGE =
    "usage: velmora_asset_maker effects DIR | menu-sounds DIR | sky FILE | wood FILE |\n"
    "                           intro FONT FILE | intro-frame FONT N FILE\n";
constexpr int SKY_JPEG_QUALITY = 93;

bool make_folder(const std::filesystem::path &dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), error.message().c_str());
    return !error;
}

// The folder a file is written into.
bool make_parent(const std::string &file) {
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    return parent.empty() || make_folder(parent);
}

int write_sounds(const std::vector<EffectSound> &sounds, const std::filesystem::path &dir) {
    if (!make_folder(dir)) return 1;
    for (const EffectSound &sound : sounds) {
        const std::string path = (dir / sound.file_name).string();
        if (!write_wav(path, sound.make(), EFFECT_CHANNELS, EFFECT_RATE)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int written(bool ok, const std::string &path) {
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::printf("%s", USAGE);
        return 0;
    }
    const std::string command = args.empty() ? "" : args[0];
    if (args.size() == 2 && command == "effects") return write_sounds(effect_sounds(), args[1]);
    if (args.size() == 2 && command == "menu-sounds") return write_sounds(menu_sounds(), args[1]);
    if (args.size() == 2 && command == "sky") {
        if (!make_parent(args[1])) return 1;
        return written(write_jpeg(args[1], paint_sky(SkyView{}), SKY_JPEG_QUALITY), args[1]);
    }
    if (args.size() == 2 && command == "wood") {
        if (!make_parent(args[1])) return 1;
        return written(write_png(args[1], paint_wood()), args[1]);
    }
    if (args.size() == 3 && command == "intro") {
        std::vector<uint8_t> film;
        std::string error;
        if (!make_intro_film(args[1], film, error)) {
            std::fprintf(stderr, "cannot make the intro film: %s\n", error.c_str());
            return 1;
        }
        if (!make_parent(args[2])) return 1;
        return written(velmora::media::write_file(args[2], film), args[2]);
    }
    if (args.size() == 4 && command == "intro-frame")
        return written(write_intro_frame(args[1], std::atoi(args[2].c_str()), args[3]), args[3]);
    std::fprintf(stderr, "%s", USAGE);
    return 2;
}

// Writes the game's six music tracks as MP3 files:
//   velmora_music_maker OUT_DIR [FILE ...]     every track, or only the named ones
// Each track is synthesised from its score (song.cpp) and encoded with LAME at a variable bit
// rate; the same build writes the same bytes every time, so the files are never committed.
#include <lame/lame.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "song.h"

namespace {

bool encode(const music::Stereo &pcm, const std::filesystem::path &path) {
    lame_global_flags *lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, music::RATE);
    lame_set_out_samplerate(lame, music::RATE);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_VBR(lame, vbr_default);
    lame_set_VBR_quality(lame, 4.0f);
    lame_set_quality(lame, 3);
    lame_set_bWriteVbrTag(lame, 1);  // carries the encoder delay and padding for gapless loops
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::vector<unsigned char> out;
    std::vector<unsigned char> chunk(1 << 20);
    const int block = 1 << 16;
    for (std::size_t at = 0; at < pcm.frames(); at += block) {
        int n = static_cast<int>(std::min<std::size_t>(block, pcm.frames() - at));
        int written =
            lame_encode_buffer_ieee_float(lame, pcm.left.data() + at, pcm.right.data() + at, n,
                                          chunk.data(), static_cast<int>(chunk.size()));
        if (written < 0) {
            lame_close(lame);
            return false;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + written);
    }
    int written = lame_encode_flush(lame, chunk.data(), static_cast<int>(chunk.size()));
    if (written > 0) out.insert(out.end(), chunk.begin(), chunk.begin() + written);
    // The first frame was reserved for the tag; it is only complete now that every frame is known.
    std::size_t tag = lame_get_lametag_frame(lame, chunk.data(), chunk.size());
    if (tag > 0 && tag <= out.size()) std::copy(chunk.begin(), chunk.begin() + tag, out.begin());
    lame_close(lame);

    // Written beside its place and renamed, so a build that stops half-way leaves no short file.
    std::filesystem::path temporary = path;
    temporary += ".part";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    ok = std::fclose(file) == 0 && ok;
    std::error_code error;
    if (ok) std::filesystem::rename(temporary, path, error);
    if (!ok || error) std::filesystem::remove(temporary, error);
    return ok && !error;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: velmora_music_maker OUT_DIR [FILE ...]\n");
        return argc < 2 ? 2 : 0;
    }
    std::filesystem::path folder = argv[1];
    std::set<std::string> wanted(argv + 2, argv + argc);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int failures = 0;
    for (const music::Song &song : music::songs()) {
        if (!wanted.empty() && !wanted.count(song.file)) continue;
        if (!encode(music::render(song), folder / song.file)) {
            std::fprintf(stderr, "Could not write %s\n", (folder / song.file).c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

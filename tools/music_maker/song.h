// A track as a score: key, tempo, chords and the style of each part, arranged into an intro, the
// main section, a quieter break and a last full section that leads back into the intro, so the
// track loops without a seam.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "synth.h"

namespace music {

enum class Drums { Soft, Four, Break, Halftime, Drive };
enum class Bass { Halves, Eighths, Funk, Long };
enum class Arp { Pluck16, Bell8, Pluck8 };
enum class Voice { Bell, Lead };

struct Song {
    std::string file;  // file name in the output folder
    double bpm;
    int root;                  // MIDI note of the tonic, around the third octave
    std::array<int, 7> scale;  // semitones above the tonic
    std::vector<int> chords;   // scale degree of each bar's chord, repeated over the song
    int bars;                  // length of the loop
    int intro_bars;
    int break_start, break_end;  // the quieter bars
    Drums drums;
    Bass bass;
    Arp arp;
    Voice voice;
    float pad_cutoff_hz;
    uint64_t seed;
};

// The six tracks of the game, in the order the game's music table names them.
const std::vector<Song> &songs();

// The whole loop, mastered: peak-normalised and gently limited.
Stereo render(const Song &song);

}  // namespace music

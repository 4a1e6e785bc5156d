/*
 * Turns a score into a finished stereo loop. An Arranger writes three four-bar melody phrases up
 * front, then lays down the bars in order, each part rendering mono sounds with the synth
 * functions and adding them at their sample positions to the dry, room and echoes buses of one
 * Mix. render then runs reverb and echo over their buses, folds the ringing tail back onto the
 * loop's start and sets the level. Random choices come from seeds in the score, so the order of
 * the draws is part of the result.
 */
#include "song.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {

// Semitones above the tonic for the seven scale steps; pitch relies on there being seven and adds
// 12 for each octave.
constexpr std::array<int, 7> MAJOR{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> MINOR{0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> DORIAN{0, 2, 3, 5, 7, 9, 10};

// Time after the last bar for releases, echoes and reverb to ring out; whatever lasts longer is
// cut off.
constexpr double TAIL_SECONDS = 4.0;

// phrase stores notes by rising step, which melody relies on to stop at the first one past the
// song's end, and keeps index within 0 to 11.
struct Note {
    int step;    // eighths from the phrase start
    int length;  // eighths
    int index;   // scale steps above the tonic of the melody octave
};

// Rhythms of one bar in eighths (start, length); the last one closes a phrase.
const std::vector<std::vector<std::pair<int, int>>> &rhythms() {
    // phrase draws at random from the patterns before the last, so a new one belongs ahead of it.
    // Notes that start on 0 or 4 become chord tones; the fifth pattern opens with a rest.
    static const std::vector<std::vector<std::pair<int, int>>> table = {
        {{0, 2}, {2, 1}, {3, 1}, {4, 4}},         {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 2}},
        {{0, 3}, {3, 1}, {4, 2}, {6, 1}, {7, 1}}, {{0, 2}, {2, 2}, {4, 1}, {5, 1}, {6, 2}},
        {{1, 1}, {2, 1}, {3, 1}, {4, 3}, {7, 1}}, {{0, 2}, {2, 2}, {4, 4}},
    };
    return table;
}

int pitch(const Song &song, int index, int octave_base) {
    // Rounds the octave down for negative indexes too, so that degree stays in 0 to 6. Index 9
    // gives octave 1 and degree 2; index -1 gives octave -1 and degree 6, the top step of the
    // octave below.
    int octave = index >= 0 ? index / 7 : -((-index + 6) / 7);
    int degree = index - octave * 7;
    return octave_base + song.root + song.scale[degree] + 12 * octave;
}

int chord_degree(const Song &song, int bar) {
    // The list wraps, so bar 5 of a four-chord song takes chord 1. It must not be empty, and bar
    // must not be negative.
    return song.chords[static_cast<std::size_t>(bar) % song.chords.size()];
}

// The nearest tone of the chord on `degree` to `index`, within the melody's range.
int nearest_chord_tone(int degree, int index) {
    int best = index, distance = 100;
    for (int candidate = 0; candidate <= 11; ++candidate) {
        // Scale steps above the chord's root, folded into one octave; 0, 2 and 4 are root, third
        // and fifth. The + 7 is needed because % keeps the sign: candidate 0 on degree 5 gives -5,
        // then 2.
        int d = ((candidate - degree) % 7 + 7) % 7;
        if (d != 0 && d != 2 && d != 4) continue;
        // Strictly less, so the lower tone wins a tie: on degree 0, index 3 lies between 2 and 4
        // and becomes 2.
        if (std::abs(candidate - index) < distance) {
            distance = std::abs(candidate - index);
            best = candidate;
        }
    }
    return best;
}

// Four bars of melody over the chords from `first_bar`: chord tones on the strong beats, steps
// between them, and a held chord tone at the end of the phrase.
std::vector<Note> phrase(const Song &song, int first_bar, uint64_t seed, bool open_end) {
    // The number of draws depends on the rhythms and not on the pitches, so two phrases from one
    // seed share the rhythms of their first three bars. That makes A' a variation of A.
    Noise rng(seed);
    std::vector<Note> notes;
    int index = 4 + static_cast<int>(rng.below(3));
    int direction = rng.below(2) ? 1 : -1;
    for (int bar = 0; bar < 4; ++bar) {
        int degree = chord_degree(song, first_bar + bar);
        bool closing = bar == 3 && !open_end;
        const auto &rhythm =
            closing ? rhythms().back()
                    : rhythms()[rng.below(static_cast<uint32_t>(rhythms().size() - 1))];
        for (auto [start, length] : rhythm) {
            bool strong = start == 0 || start == 4;
            if (strong) {
                // The nudge of -1, 0 or 1 before snapping lets the line move to another chord tone
                // instead of sticking to one.
                index = nearest_chord_tone(degree, index + static_cast<int>(rng.below(3)) - 1);
            } else {
                // Turns the line back near the edges of its range. The random flip below can undo
                // the turn, so index may leave 0 to 11 for a moment; the clamp guards the stored
                // note, and the next strong beat pulls index back.
                if (index >= 10) direction = -1;
                if (index <= 1) direction = 1;
                if (rng.below(4) == 0) direction = -direction;
                index += direction * (rng.below(3) == 0 ? 2 : 1);
            }
            notes.push_back({bar * 8 + start, length, std::clamp(index, 0, 11)});
        }
        // The chord's own degree is already a chord tone, so this returns it unchanged and the
        // phrase ends on the chord's root.
        if (closing) notes.back().index = nearest_chord_tone(degree, degree);
    }
    return notes;
}

// Three buses of equal length: dry is heard as it is, room feeds the reverb and echoes feeds the
// echo. The effects return only their wet sound, so a part must also go to dry to be heard
// directly.
struct Mix {
    Stereo dry, room, echoes;
    explicit Mix(std::size_t frames) : dry(frames), room(frames), echoes(frames) {}
};

// Places every part of one song on the time line. It is meant for a single run, since a second one
// would add all the sounds again on top of the first.
class Arranger {
public:
    // Keeps a reference to song, which has to outlive the arranger. The mix holds the loop and its
    // tail: 36 bars at 100 bpm last 86.4 s, and 4 s more make 90.4 s.
    Arranger(const Song &song)
        : _song(song),
          _beat(60.0 / song.bpm),
          _noise(song.seed * 7919 + 1),
          _mix(static_cast<std::size_t>((song.bars * 4 * 60.0 / song.bpm + TAIL_SECONDS) * RATE)) {
        // Each phrase is fitted to the chords of the bars where it first sounds. melody repeats A'
        // after 8 bars and the whole cycle after 16, so the chords still fit only if the chord
        // list's length divides 8.
        _phrase_a = phrase(song, song.intro_bars, song.seed, true);
        _phrase_a2 = phrase(song, song.intro_bars + 4, song.seed, false);
        _phrase_b = phrase(song, song.intro_bars + 8, song.seed + 101, false);
    }

    // The returned mix belongs to the arranger, so the arranger must stay alive while it is used.
    Mix &run() {
        for (int bar = 0; bar < _song.bars; ++bar) play_bar(bar);
        return _mix;
    }

private:
    // Rounds to the nearest sample, so small errors in the time sums do not shift a sound to the
    // sample before.
    std::size_t at(double seconds) const { return static_cast<std::size_t>(seconds * RATE + 0.5); }
    double sixteenth() const { return _beat / 4.0; }

    // Picks the parts by section: the intro has pads and a sparse arpeggio, with bass joining for
    // its last two bars, and the break swaps the drums for the soft pulse. The calls share _noise,
    // so reordering them changes the sound.
    void play_bar(int bar) {
        bool intro = bar < _song.intro_bars;
        bool quiet = bar >= _song.break_start && bar < _song.break_end;
        bool full = !intro && !quiet;
        // True for the last bar of each section, which gets a fill. The song's own last bar
        // counts, because the loop leads from it into the intro.
        bool before_change = bar + 1 == _song.intro_bars || bar + 1 == _song.break_start ||
                             bar + 1 == _song.break_end || bar + 1 == _song.bars;
        double t0 = bar * 4 * _beat;
        int degree = chord_degree(_song, bar);

        pads(t0, degree, quiet ? 1.25f : 1.0f);
        if (!intro || bar >= _song.intro_bars - 2) bass_line(t0, degree, bar, quiet);
        if (full)
            drums(t0, bar, before_change);
        else if (quiet || bar == _song.intro_bars - 1)
            soft_pulse(t0, bar, before_change);
        arpeggio(t0, degree, bar, intro || quiet);
        if (!intro) melody(t0, bar, quiet);
    }

    std::array<int, 4> chord(int degree, int octave_base) const {
        std::array<int, 4> notes{};
        // Every second scale step gives root, third, fifth and seventh. Degree 5 in MINOR takes
        // indexes 5, 7, 9 and 11, which are 8, 12, 15 and 19 semitones above the tonic.
        for (int k = 0; k < 4; ++k) notes[k] = pitch(_song, degree + 2 * k, octave_base);
        return notes;
    }

    void pads(double t0, int degree, float level) {
        auto notes = chord(degree, 12);
        static constexpr std::array<float, 4> pans{-0.55f, -0.18f, 0.2f, 0.55f};
        for (int k = 0; k < 4; ++k) {
            // The voice's release runs past the bar, so each chord fades under the next. The seed
            // depends on voice and degree but not on the bar, so a chord sounds the same each time
            // it returns.
            auto voice = pad_voice(notes[k], 4 * _beat, _song.pad_cutoff_hz,
                                   static_cast<uint32_t>(_song.seed + k * 13 + degree));
            _mix.dry.mix(voice, at(t0), 0.075f * level, pans[k]);
            _mix.room.mix(voice, at(t0), 0.06f * level, pans[k]);
        }
    }

    void bass_line(double t0, int degree, int bar, bool quiet) {
        // Roots more than a fifth above the tonic drop an octave to keep the line low: degree 6 in
        // MINOR, 10 semitones up, becomes 2 below.
        int root = pitch(_song, degree, 0);
        while (root > _song.root + 7) root -= 12;
        int fifth = root + 7, octave = root + 12;
        std::vector<std::pair<double, std::pair<double, int>>> hits;  // beat, (beats, note)
        // The break uses long notes whatever the song's own style.
        Bass style = quiet ? Bass::Long : _song.bass;
        switch (style) {
            case Bass::Halves:
                hits = {{0, {1.8, root}}, {2, {1.4, fifth}}, {3.5, {0.5, root}}};
                break;
            case Bass::Eighths:
                for (int e = 0; e < 8; ++e)
                    hits.push_back({e * 0.5, {0.42, (e == 3 || e == 7) ? octave : root}});
                // Odd bars end on the fifth instead of the octave, which leads into the next bar.
                if (bar % 2 == 1) hits.back().second.second = fifth;
                break;
            case Bass::Funk:
                hits = {{0, {0.7, root}},    {0.75, {0.25, root}}, {1.5, {0.4, octave}},
                        {2.5, {0.4, fifth}}, {3.0, {0.3, root}},   {3.5, {0.45, octave}}};
                break;
            case Bass::Long:
                hits = {{0, {3.6, root}}, {3.5, {0.45, bar % 2 ? fifth : root}}};
                break;
        }
        for (auto [beat, what] : hits) {
            auto note = bass(what.second, what.first * _beat, quiet ? 0.25f : 0.7f);
            _mix.dry.mix(note, at(t0 + beat * _beat), quiet ? 0.3f : 0.42f, 0.0f);
        }
    }

    // Adds a drum sound to the dry bus, and to the reverb bus when room is above zero; drums never
    // feed the echo.
    void hit(const std::vector<float> &sound, double seconds, float gain, float pan, float room) {
        _mix.dry.mix(sound, at(seconds), gain, pan);
        if (room > 0) _mix.room.mix(sound, at(seconds), room, pan);
    }

    // The lists hold sixteenth steps of the bar, 0 to 15, with beats at 0, 4, 8 and 12. The kick
    // uses no noise and is rendered once, while snares, claps, hats and shakers are made anew for
    // each hit and so differ slightly.
    void drums(double t0, int bar, bool fill) {
        const double s = sixteenth();
        auto k = kick(_song.drums == Drums::Soft ? 0.3f : 0.9f);
        std::vector<int> kicks, snares, hats, open;
        bool clap_backbeat = false;
        switch (_song.drums) {
            case Drums::Soft:
                kicks = {0, 10};
                snares = {4, 12};
                break;
            case Drums::Four:
                kicks = {0, 4, 8, 12};
                snares = {4, 12};
                hats = {2, 6, 10, 14};
                clap_backbeat = true;
                if (bar % 2 == 1) open = {14};
                break;
            case Drums::Break:
                kicks = {0, 7, 10};
                snares = {4, 12};
                hats = {0, 2, 3, 4, 6, 8, 10, 11, 12, 14};
                break;
            case Drums::Halftime:
                kicks = {0, 3, 11};
                snares = {8};
                hats = {0, 2, 4, 6, 8, 10, 12, 14};
                break;
            case Drums::Drive:
                kicks = {0, 4, 8, 12};
                if (bar % 4 == 3) kicks.push_back(14);
                snares = {4, 12};
                for (int i = 0; i < 16; ++i) hats.push_back(i);
                clap_backbeat = true;
                break;
        }
        // Clears the last beat before adding four snares there, so that step 12 is not struck
        // twice. Snares on earlier steps stay.
        if (fill) {
            snares.erase(
                std::remove_if(snares.begin(), snares.end(), [](int x) { return x >= 12; }),
                snares.end());
            for (int i = 12; i < 16; ++i) snares.push_back(i);
        }
        for (int i : kicks) hit(k, t0 + i * s, _song.drums == Drums::Soft ? 0.45f : 0.8f, 0.0f, 0);
        for (int i : snares) {
            float g = _song.drums == Drums::Soft ? 0.16f : (i >= 12 && fill ? 0.3f : 0.42f);
            hit(snare(_noise, _song.drums == Drums::Soft ? 0.3f : 1.0f), t0 + i * s, g, 0.08f,
                g * 0.5f);
            if (clap_backbeat && (i == 4 || i == 12))
                hit(clap(_noise), t0 + i * s, 0.3f, -0.1f, 0.2f);
        }
        for (int i : hats) {
            // Hats half-way between beats are accented, and odd steps come late by 6% of a
            // sixteenth for a slight swing, about 6.6 ms at 136 bpm.
            float accent = (i % 4 == 2) ? 1.0f : 0.6f;
            hit(hat(_noise, false), t0 + i * s + (i % 2 ? s * 0.06 : 0.0), 0.14f * accent, 0.35f,
                0);
        }
        for (int i : open) hit(hat(_noise, true), t0 + i * s, 0.1f, 0.35f, 0.05f);
        if (_song.drums == Drums::Soft)
            for (int i = 0; i < 16; i += 2)
                hit(shaker(_noise), t0 + i * s, i % 4 ? 0.12f : 0.07f, -0.4f, 0);
    }

    // In the intro's last bar and the break: a shaker and a soft pulse that keep the time.
    void soft_pulse(double t0, int bar, bool fill) {
        const double s = sixteenth();
        for (int i = 0; i < 16; i += 2)
            hit(shaker(_noise), t0 + i * s, i % 4 ? 0.1f : 0.06f, -0.35f, 0);
        if (bar % 2 == 0) hit(kick(0.2f), t0, 0.35f, 0.0f, 0);
        // A snare roll over the second half of the bar, growing from gain 0.05 to 0.19.
        if (fill)
            for (int i = 8; i < 16; ++i)
                hit(snare(_noise, 0.6f), t0 + i * s, 0.05f + 0.02f * (i - 8), 0.05f, 0.1f);
    }

    void arpeggio(double t0, int degree, int bar, bool sparse) {
        auto notes = chord(degree, 24);
        static constexpr std::array<int, 8> order{0, 1, 2, 3, 2, 1, 2, 3};
        const double s = sixteenth();
        if (_song.arp == Arp::Bell8) {
            // Eight eighth notes; adding bar starts the figure one place further on in each bar,
            // so a repeated chord is not played the same way twice running. Sparse bars keep only
            // the notes on the beat.
            for (int i = 0; i < 8; ++i) {
                if (sparse && i % 2) continue;
                auto b = bell(notes[order[(i + bar) % 8]] + 12, 1.4);
                float pan = (i % 2 ? 0.4f : -0.3f);
                _mix.dry.mix(b, at(t0 + i * 2 * s), 0.07f, pan);
                _mix.echoes.mix(b, at(t0 + i * 2 * s), 0.05f, pan);
                _mix.room.mix(b, at(t0 + i * 2 * s), 0.05f, pan);
            }
            return;
        }
        int step = _song.arp == Arp::Pluck8 ? 2 : 1;
        for (int i = 0; i < 16; i += step) {
            // Drops steps 3, 7, 11 and 15 of the sixteenth pattern. Pluck8 visits even steps only,
            // so there a sparse bar is just softer.
            if (sparse && i % 4 == 3) continue;
            // The second half of the bar plays an octave higher.
            int note = notes[order[(i / step) % 8]] + ((i / 8) % 2 ? 12 : 0);
            auto p = pluck(_noise, note, s * step * 1.6, 0.4f);
            float pan = 0.45f * std::sin(i * 0.7f + bar);
            float g = (i % 4 == 0 ? 0.16f : 0.11f) * (sparse ? 0.8f : 1.0f);
            _mix.dry.mix(p, at(t0 + i * s), g, pan);
            _mix.echoes.mix(p, at(t0 + i * s), g * 0.5f, pan);
        }
    }

    void melody(double t0, int bar, bool quiet) {
        int in_song = bar - _song.intro_bars;
        int phrase_bar = in_song % 4;
        int which = (in_song / 4) % 4;  // A A' B A'
        // quiet is read only here for all four bars, so a break should start and end a multiple of
        // four bars after the intro.
        if (phrase_bar != 0) return;    // a phrase is laid down at its first bar
        const std::vector<Note> &notes =
            which == 2 ? _phrase_b : (which == 0 ? _phrase_a : _phrase_a2);
        const double eighth = _beat / 2.0;
        for (const Note &n : notes) {
            if (bar + n.step / 8 >= _song.bars) break;
            int midi = pitch(_song, n.index, 24);
            double start = t0 + n.step * eighth, length = n.length * eighth * 0.92;
            // Bells sound an octave up and are given at least 1.2 s, since they fade from the
            // moment they are struck; the lead holds its level for the written length.
            std::vector<float> sound = (_song.voice == Voice::Bell || quiet)
                                           ? bell(midi + 12, std::max(1.2, length * 2.5))
                                           : lead(midi, length, 0.55f);
            float g = _song.voice == Voice::Bell || quiet ? 0.16f : 0.13f;
            _mix.dry.mix(sound, at(start), g, 0.05f);
            _mix.room.mix(sound, at(start), g * 0.8f, 0.05f);
            _mix.echoes.mix(sound, at(start), g * 0.45f, 0.05f);
        }
    }

    const Song &_song;
    double _beat;
    // One generator feeds every snare, clap, hat, shaker and pluck, so adding or removing a call
    // changes all noise after it.
    Noise _noise;
    Mix _mix;
    std::vector<Note> _phrase_a, _phrase_a2, _phrase_b;
};

}  // namespace

// Entries are filled by position and must follow the field order of Song. Chord degrees must lie
// in 0 to 6, and the break is the half-open range from break_start to break_end.
const std::vector<Song> &songs() {
    static const std::vector<Song> table = {
        {"ThemeMenu.mp3",
         84,
         48,
         MAJOR,
         {3, 4, 2, 5},
         32,
         4,
         16,
         24,
         Drums::Soft,
         Bass::Halves,
         Arp::Bell8,
         Voice::Bell,
         1400.0f,
         11},
        {"ThemeRun.mp3",
         136,
         43,
         MINOR,
         {0, 5, 2, 6, 0, 5, 3, 4},
         48,
         4,
         24,
         32,
         Drums::Drive,
         Bass::Eighths,
         Arp::Pluck16,
         Voice::Lead,
         3400.0f,
         61},
        {"Theme1.mp3",
         112,
         45,
         MINOR,
         {0, 5, 2, 6},
         40,
         4,
         20,
         28,
         Drums::Four,
         Bass::Eighths,
         Arp::Pluck16,
         Voice::Lead,
         2200.0f,
         21},
        {"Theme2.mp3",
         118,
         50,
         DORIAN,
         {0, 3, 0, 6, 2, 3, 6, 6},
         40,
         4,
         20,
         28,
         Drums::Break,
         Bass::Funk,
         Arp::Pluck8,
         Voice::Lead,
         2600.0f,
         31},
        {"Theme3.mp3",
         100,
         40,
         MINOR,
         {0, 5, 2, 6, 0, 5, 3, 4},
         36,
         4,
         20,
         28,
         Drums::Halftime,
         Bass::Long,
         Arp::Pluck16,
         Voice::Lead,
         1800.0f,
         41},
        {"Theme4.mp3",
         124,
         41,
         MAJOR,
         {0, 5, 3, 4},
         44,
         4,
         24,
         32,
         Drums::Four,
         Bass::Eighths,
         Arp::Pluck16,
         Voice::Lead,
         3000.0f,
         51},
    };
    return table;
}

Stereo render(const Song &song) {
    Arranger arranger(song);
    Mix &mix = arranger.run();
    // As long as the mix with its tail, because both effects write one output frame for each input
    // frame.
    Stereo wet(mix.dry.frames());
    reverb(mix.room, wet, 0.84f, 0.55f);
    // Repeats come three quarters of a beat apart, 0.45 s at 100 bpm, so they fall between the
    // beats.
    echo(mix.echoes, wet, 60.0 / song.bpm * 0.75, 0.42f, 0.6f);

    const std::size_t loop = static_cast<std::size_t>(song.bars * 4 * 60.0 / song.bpm * RATE);
    Stereo out(loop);
    // What rings on past the loop's end sounds again at its start, where the next turn begins.
    for (std::size_t i = 0; i < mix.dry.frames(); ++i) {
        std::size_t j = i % loop;
        out.left[j] += mix.dry.left[i] + wet.left[i];
        out.right[j] += mix.dry.right[i] + wet.right[i];
    }
    // The small floor keeps the division below finite for a silent mix. The peak is taken after
    // folding, since the tail raises the level at the start.
    float peak = 1e-6f;
    for (std::size_t i = 0; i < loop; ++i)
        peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
    // Scales the loudest sample to 1.15, which tanh and the 0.9 bring to about 0.74, while quiet
    // samples pass almost linearly. Both channels share one factor, so the stereo balance holds.
    const float drive = 1.15f / peak;
    for (std::size_t i = 0; i < loop; ++i) {
        out.left[i] = 0.9f * std::tanh(out.left[i] * drive);
        out.right[i] = 0.9f * std::tanh(out.right[i] * drive);
    }
    return out;
}

}  // namespace music

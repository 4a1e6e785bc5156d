// Writes the sixteen cue sounds of the special modules as 16-bit mono WAV files:
//   velmora_module_sounds OUT_DIR [CUE ...]     every cue, or only the named ones
// Each sound is synthesised from a few voices (bells, plucked wood, filtered air, thumps) and
// lasts under a second, since a cue's sound ends with its burst. The noise comes from a fixed
// generator per cue, so the same build writes the same bytes every time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2 * PI;

using Buffer = std::vector<double>;

Buffer silence(double seconds) {
    return Buffer(static_cast<std::size_t>(seconds * RATE), 0.0);
}

double at_time(std::size_t i) {
    return static_cast<double>(i) / RATE;
}

// A fixed pseudo-random sequence, so the files are the same on every build.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : _state(seed * 2654435761u + 1) {}
    double next() {
        _state = _state * 1664525u + 1013904223u;
        return static_cast<double>(_state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t _state;
};

// Attack-decay envelope: rises in `attack` seconds, then falls exponentially with `decay` as
// its time constant.
double envelope(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return std::sin(0.5 * PI * t / attack);
    return std::exp(-(t - attack) / decay);
}

// A state-variable filter: low, band and high outputs of one resonant two-pole section.
class Filter {
public:
    void set(double cutoff, double resonance) {
        _f = 2.0 * std::sin(PI * std::min(cutoff, RATE * 0.22) / RATE);
        _q = 1.0 / std::max(resonance, 0.5);
    }
    double low(double x) {
        step(x);
        return _low;
    }
    double band(double x) {
        step(x);
        return _band;
    }
    double high(double x) {
        step(x);
        return _high;
    }

private:
    void step(double x) {
        _low += _f * _band;
        _high = x - _low - _q * _band;
        _band += _f * _high;
    }
    double _f = 0.1, _q = 1.0;
    double _low = 0, _band = 0, _high = 0;
};

// A bell: a few inharmonic partials, the higher ones dying sooner.
void bell(Buffer &out, double start, double pitch, double level, double decay,
          double brightness = 1.0) {
    const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.43};
    const double levels[] = {1.0, 0.45, 0.3, 0.16, 0.08};
    for (std::size_t i = static_cast<std::size_t>(start * RATE); i < out.size(); ++i) {
        const double t = at_time(i) - start;
        double v = 0;
        for (int p = 0; p < 5; ++p) {
            const double partial_decay = decay / (1.0 + p * 0.9 / brightness);
            v += levels[p] * std::sin(TAU * pitch * ratios[p] * t) *
                 envelope(t, 0.003, partial_decay);
        }
        out[i] += level * v;
    }
}

// A soft chime: a sine with a gentle octave and a slow swell.
void chime(Buffer &out, double start, double pitch, double level, double decay) {
    for (std::size_t i = static_cast<std::size_t>(start * RATE); i < out.size(); ++i) {
        const double t = at_time(i) - start;
        const double e = envelope(t, 0.012, decay);
        out[i] += level * e *
                  (std::sin(TAU * pitch * t) + 0.25 * std::sin(TAU * 2 * pitch * t + 0.3) +
                   0.08 * std::sin(TAU * 3 * pitch * t));
    }
}

// Plucked wood: a short delay line fed with noise and averaged, so it rings like a struck
// block or a taut spring.
void pluck(Buffer &out, double start, double pitch, double level, double damping,
           std::uint32_t seed) {
    const std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(RATE / pitch));
    Noise noise(seed);
    std::vector<double> line(period);
    for (double &v : line) v = noise.next();
    std::size_t at = 0;
    for (std::size_t i = static_cast<std::size_t>(start * RATE); i < out.size(); ++i) {
        const double current = line[at];
        const double next = line[(at + 1) % period];
        line[at] = damping * 0.5 * (current + next);
        out[i] += level * current;
        at = (at + 1) % period;
    }
}

// A thump: a sine whose pitch falls quickly, like a padded knock or a distant boom.
void thump(Buffer &out, double start, double from, double to, double level, double decay) {
    double phase = 0;
    for (std::size_t i = static_cast<std::size_t>(start * RATE); i < out.size(); ++i) {
        const double t = at_time(i) - start;
        const double pitch = to + (from - to) * std::exp(-t / (decay * 0.35));
        phase += TAU * pitch / RATE;
        out[i] += level * std::sin(phase) * envelope(t, 0.002, decay);
    }
}

// Filtered noise shaped by `shape(t)` (level) and swept by `cutoff(t)`.
void air(Buffer &out, double start, double length, double level, std::uint32_t seed,
         const std::function<double(double)> &cutoff, double resonance,
         const std::function<double(double)> &shape, bool band = true) {
    Noise noise(seed);
    Filter filter;
    const std::size_t end = std::min(out.size(), static_cast<std::size_t>((start + length) * RATE));
    for (std::size_t i = static_cast<std::size_t>(start * RATE); i < end; ++i) {
        const double t = at_time(i) - start;
        filter.set(cutoff(t), resonance);
        const double x = noise.next();
        out[i] += level * shape(t) * (band ? filter.band(x) : filter.low(x));
    }
}

// A short room: a few feedback delays mixed under the dry sound, which softens the edges.
void room(Buffer &out, double mix) {
    const int delays[] = {1117, 1543, 1913, 2371};
    Buffer wet(out.size(), 0.0);
    for (int d : delays) {
        std::vector<double> line(d, 0.0);
        std::size_t at = 0;
        double low = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double delayed = line[at];
            low += 0.35 * (delayed - low);
            line[at] = out[i] + 0.55 * low;
            wet[i] += delayed * 0.25;
            at = (at + 1) % line.size();
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += mix * wet[i];
}

// Peak at -1 dBFS, with short fades so no sound starts or stops with a click.
void finish(Buffer &out) {
    double peak = 0;
    for (double v : out) peak = std::max(peak, std::fabs(std::tanh(v)));
    const double gain = peak > 0 ? 0.89 / peak : 0.0;
    const std::size_t fade_in = RATE / 500, fade_out = RATE / 40;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double v = std::tanh(out[i]) * gain;
        if (i < fade_in) v *= static_cast<double>(i) / fade_in;
        if (i + fade_out > out.size()) v *= static_cast<double>(out.size() - i) / fade_out;
        out[i] = v;
    }
}

double note(int semitones_from_a4) {
    return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0);
}

auto flat(double value) {
    return [value](double) { return value; };
}

// ---- the sixteen cues ----

Buffer boost() {  // a quick rising whoosh under a bright upward chime
    Buffer out = silence(0.6);
    air(
        out, 0, 0.45, 1.1, 1, [](double t) { return 500 + 5200 * t / 0.45; }, 3.0,
        [](double t) { return envelope(t, 0.12, 0.12); });
    chime(out, 0.04, note(15), 0.35, 0.16);  // C6
    chime(out, 0.11, note(22), 0.3, 0.22);   // G6
    room(out, 0.25);
    return out;
}

Buffer wind() {  // a soft gust that swells and falls away
    Buffer out = silence(0.95);
    air(
        out, 0, 0.95, 1.2, 2,
        [](double t) { return 450 + 1900 * std::sin(PI * std::min(t / 0.9, 1.0)); }, 1.6,
        [](double t) { return std::pow(std::sin(PI * std::min(t / 0.92, 1.0)), 1.5); });
    air(out, 0.05, 0.85, 0.35, 3, flat(3200), 4.0, [](double t) {
        return (0.5 + 0.5 * std::sin(TAU * 5.0 * t)) * std::sin(PI * std::min(t / 0.85, 1.0));
    });
    return out;
}

Buffer teleport() {  // a shimmering bell arpeggio climbing out of a soft swirl
    Buffer out = silence(0.9);
    const int steps[] = {7, 11, 14, 19};  // E5 G#5 B5 E6
    for (int i = 0; i < 4; ++i) {
        bell(out, 0.06 * i, note(steps[i]), 0.28, 0.35, 1.6);
        bell(out, 0.06 * i + 0.004, note(steps[i]) * 1.004, 0.16, 0.3, 1.6);
    }
    air(
        out, 0, 0.7, 0.5, 4, [](double t) { return 2500 + 2500 * t; }, 6.0,
        [](double t) { return envelope(t, 0.2, 0.15); });
    room(out, 0.4);
    return out;
}

Buffer switch_cue() {  // a firm wooden click and a two-tone confirmation
    Buffer out = silence(0.55);
    air(out, 0, 0.02, 1.2, 5, flat(2800), 1.2, [](double t) { return envelope(t, 0.001, 0.006); });
    thump(out, 0, 240, 170, 0.8, 0.05);
    chime(out, 0.06, note(12), 0.35, 0.14);  // A5
    chime(out, 0.15, note(19), 0.35, 0.2);   // E6
    room(out, 0.2);
    return out;
}

Buffer door() {  // a heavy wooden leaf sliding in its guides, ending on a soft stop
    Buffer out = silence(0.95);
    air(
        out, 0, 0.75, 1.0, 6, [](double t) { return 260 + 80 * std::sin(TAU * 3.1 * t); }, 5.0,
        [](double t) { return std::sin(PI * std::min(t / 0.75, 1.0)); });
    air(
        out, 0.05, 0.6, 0.25, 7, [](double t) { return 900 + 300 * std::sin(TAU * 7 * t); }, 9.0,
        [](double t) { return 0.5 + 0.5 * std::sin(TAU * 11 * t); });
    thump(out, 0.72, 140, 70, 0.9, 0.1);
    pluck(out, 0.72, 180, 0.25, 0.96, 8);
    room(out, 0.3);
    return out;
}

Buffer crack() {  // dry splintering ticks in the wood
    Buffer out = silence(0.55);
    Noise timing(9);
    double at = 0;
    for (int i = 0; i < 9 && at < 0.42; ++i) {
        const double level = 0.9 - 0.07 * i;
        const double pitch = 1400 + 900 * (0.5 + 0.5 * timing.next());
        air(out, at, 0.03, level, 10 + i, flat(pitch), 2.5,
            [](double t) { return envelope(t, 0.0005, 0.007); });
        pluck(out, at, 320 + 60 * i, 0.12, 0.9, 30 + i);
        at += 0.025 + 0.05 * (0.5 + 0.5 * timing.next());
    }
    room(out, 0.15);
    return out;
}

Buffer break_cue() {  // a block bursting into tumbling pieces of wood
    Buffer out = silence(0.9);
    air(
        out, 0, 0.5, 1.4, 11, [](double t) { return 3500 * std::exp(-t / 0.15) + 400; }, 0.9,
        [](double t) { return envelope(t, 0.002, 0.09); }, false);
    thump(out, 0, 180, 60, 1.0, 0.14);
    const double pieces[] = {0.05, 0.13, 0.19, 0.3, 0.38, 0.52};
    const double pitches[] = {410, 530, 360, 610, 470, 390};
    for (int i = 0; i < 6; ++i) pluck(out, pieces[i], pitches[i], 0.35 - 0.04 * i, 0.93, 40 + i);
    room(out, 0.25);
    return out;
}

Buffer restore() {  // a warm chord gathering itself back together
    Buffer out = silence(0.8);
    const int steps[] = {3, 7, 10, 15};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) chime(out, 0.045 * i, note(steps[i]), 0.28, 0.32);
    bell(out, 0.2, note(15), 0.12, 0.3, 2.0);
    room(out, 0.35);
    return out;
}

Buffer push() {  // a short wooden scrape and bump
    Buffer out = silence(0.45);
    air(
        out, 0, 0.3, 0.9, 12, [](double t) { return 700 - 500 * t; }, 1.4,
        [](double t) { return envelope(t, 0.03, 0.09); }, false);
    thump(out, 0.01, 130, 75, 0.8, 0.08);
    pluck(out, 0.01, 150, 0.18, 0.95, 13);
    return out;
}

Buffer cannon_charge() {  // a rising hum as the charge builds
    Buffer out = silence(0.65);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = at_time(i);
        const double pitch = 110 * std::pow(3.0, std::min(t / 0.55, 1.0));
        phase += TAU * pitch / RATE;
        const double tone =
            std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase);
        const double tremolo = 0.75 + 0.25 * std::sin(TAU * (6 + 14 * t) * t);
        out[i] += 0.35 * tone * tremolo * std::min(1.0, t / 0.08) *
                  (t < 0.55 ? 1.0 : std::exp(-(t - 0.55) / 0.04));
    }
    air(
        out, 0, 0.6, 0.3, 14, [](double t) { return 1200 + 3000 * t; }, 5.0,
        [](double t) { return t / 0.6; });
    return out;
}

Buffer cannon() {  // a deep boom with the bark of the charge
    Buffer out = silence(0.95);
    thump(out, 0, 140, 38, 1.4, 0.32);
    air(
        out, 0, 0.6, 1.6, 15, [](double t) { return 2400 * std::exp(-t / 0.05) + 220; }, 0.8,
        [](double t) { return envelope(t, 0.001, 0.1); }, false);
    air(out, 0, 0.15, 0.5, 16, flat(1800), 1.0, [](double t) { return envelope(t, 0.0005, 0.02); });
    room(out, 0.35);
    return out;
}

Buffer trampoline() {  // a springy, upward boing
    Buffer out = silence(0.65);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = at_time(i);
        const double pitch = 170 + 260 * (1 - std::exp(-t / 0.08)) +
                             14 * std::sin(TAU * 11 * t) * std::exp(-t / 0.2);
        phase += TAU * pitch / RATE;
        out[i] += 0.7 * std::sin(phase + 0.6 * std::sin(2 * phase)) * envelope(t, 0.004, 0.16);
    }
    pluck(out, 0, 98, 0.35, 0.985, 17);
    thump(out, 0, 120, 70, 0.5, 0.06);
    room(out, 0.2);
    return out;
}

Buffer brake() {  // a damped iron clamp with a short hiss of air
    Buffer out = silence(0.65);
    const double partials[] = {320, 741, 1187, 1673};
    for (int p = 0; p < 4; ++p)
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = at_time(i);
            out[i] += (0.4 / (p + 1)) * std::sin(TAU * partials[p] * t) *
                      envelope(t, 0.001, 0.09 / (1 + 0.5 * p));
        }
    thump(out, 0, 160, 90, 0.8, 0.07);
    air(out, 0.03, 0.45, 0.55, 18, flat(5200), 0.9,
        [](double t) { return envelope(t, 0.02, 0.12); });
    room(out, 0.25);
    return out;
}

Buffer tube() {  // a suction thwoop as the tube draws the ball in
    Buffer out = silence(0.65);
    air(
        out, 0, 0.5, 1.3, 19, [](double t) { return 300 + 2200 * std::exp(-t / 0.12); }, 7.0,
        [](double t) { return envelope(t, 0.04, 0.12); });
    thump(out, 0.16, 260, 120, 0.6, 0.06);
    room(out, 0.3);
    return out;
}

Buffer size() {  // a glassy tone bending up an octave, with sparkle above it
    Buffer out = silence(0.75);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = at_time(i);
        const double pitch = note(3) * std::pow(2.0, std::min(t / 0.35, 1.0));
        phase += TAU * pitch / RATE;
        out[i] += 0.45 * std::sin(phase + 1.2 * std::sin(phase * 1.5)) * envelope(t, 0.03, 0.22);
    }
    bell(out, 0.3, note(22), 0.15, 0.2, 2.2);
    bell(out, 0.36, note(27), 0.1, 0.2, 2.2);
    room(out, 0.4);
    return out;
}

Buffer bridge() {  // hinged wooden panels clacking into place
    Buffer out = silence(0.5);
    pluck(out, 0, 520, 0.6, 0.94, 20);
    thump(out, 0, 200, 130, 0.5, 0.04);
    pluck(out, 0.11, 390, 0.55, 0.94, 21);
    thump(out, 0.11, 170, 110, 0.45, 0.04);
    air(
        out, 0.02, 0.2, 0.15, 22, [](double t) { return 1100 + 600 * std::sin(TAU * 9 * t); }, 8.0,
        [](double t) { return envelope(t, 0.02, 0.06); });
    room(out, 0.2);
    return out;
}

struct Cue {
    const char *name;
    Buffer (*make)();
};

const Cue CUES[] = {
    {"boost", boost},       {"wind", wind},
    {"teleport", teleport}, {"switch", switch_cue},
    {"door", door},         {"crack", crack},
    {"break", break_cue},   {"restore", restore},
    {"push", push},         {"cannon_charge", cannon_charge},
    {"cannon", cannon},     {"trampoline", trampoline},
    {"brake", brake},       {"tube", tube},
    {"size", size},         {"bridge", bridge},
};

void put_le(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool write_wav(const std::filesystem::path &path, const Buffer &samples) {
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    for (char c : std::string("RIFF")) out.push_back(static_cast<std::uint8_t>(c));
    put_le(out, 36 + data, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, RATE, 4);
    put_le(out, RATE * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
    put_le(out, data, 4);
    for (double v : samples) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put_le(out,
               static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(q))),
               2);
    }
    // Written beside and renamed, so an interrupted build never leaves half a sound.
    const std::filesystem::path partial = path.string() + ".part";
    FILE *f = std::fopen(partial.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) return false;
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    return !error;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora_module_sounds OUT_DIR [CUE ...]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::set<std::string> wanted(argv + 2, argv + argc);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const Cue &cue : CUES) {
        if (!wanted.empty() && !wanted.contains(cue.name)) continue;
        Buffer samples = cue.make();
        finish(samples);
        if (!write_wav(folder / (std::string(cue.name) + ".wav"), samples)) {
            std::fprintf(stderr, "Unable to write the sound %s\n", cue.name);
            return 1;
        }
    }
    return 0;
}

#include "effect_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora::asset_maker {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;
constexpr double RATE = EFFECT_RATE;

// A small deterministic generator (xorshift), so the files never change between builds.
class Random {
public:
    explicit Random(std::uint32_t seed) : _state(seed ? seed : 1u) {}
    double uniform() {  // 0..1
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return double(_state) / 4294967296.0;
    }
    double signed_unit() { return uniform() * 2.0 - 1.0; }

private:
    std::uint32_t _state;
};

// A stereo buffer of `seconds`.
struct Stereo {
    explicit Stereo(double seconds) : left(size_t(seconds * RATE)), right(left.size()) {}
    size_t frames() const { return left.size(); }
    void add(size_t i, double l, double r) {
        if (i >= left.size()) return;
        left[i] += float(l);
        right[i] += float(r);
    }
    std::vector<float> left, right;
};

// State-variable band-pass filter (Chamberlin), good for sweeping noise.
class BandPass {
public:
    double step(double input, double frequency, double q) {
        const double f = 2.0 * std::sin(PI * std::min(frequency, RATE * 0.2) / RATE);
        _low += f * _band;
        const double high = input - _low - _band / q;
        _band += f * high;
        return _band;
    }

private:
    double _low = 0.0, _band = 0.0;
};

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A bell voice by two-operator FM: bright at the strike, mellowing as the index decays.
void fm_bell(Stereo &out, double start, double length, double frequency, double ratio, double index,
             double level, double pan, double glide = 0.0) {
    const size_t first = size_t(start * RATE);
    const size_t count = size_t(length * RATE);
    double carrier_phase = 0.0, modulator_phase = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double t = double(n) / RATE;
        const double f = frequency * std::pow(2.0, glide * t / length);
        const double attack = std::min(1.0, t / 0.004);
        const double envelope = attack * std::exp(-4.2 * t / length) * (1.0 - t / length);
        const double mod_index = index * std::exp(-6.0 * t / length);
        modulator_phase += TAU * f * ratio / RATE;
        carrier_phase += TAU * f / RATE;
        const double v =
            std::sin(carrier_phase + mod_index * std::sin(modulator_phase)) * envelope * level;
        out.add(first + n, v * (1.0 - pan) * 0.5 * 2.0, v * (1.0 + pan) * 0.5 * 2.0);
    }
}

// Short bright grains scattered over a span, denser where `density(t)` is high.
void sparkles(Stereo &out, double start, double length, int count, double low, double high,
              double level, const std::function<double(double)> &density, std::uint32_t seed) {
    Random random(seed);
    int placed = 0;
    for (int tries = 0; placed < count && tries < count * 40; ++tries) {
        const double at = random.uniform();
        if (random.uniform() > density(at)) continue;
        ++placed;
        const double when = start + at * length;
        const double frequency = low * std::pow(high / low, random.uniform());
        const double pan = random.signed_unit() * 0.8;
        const double grain = 0.035 + random.uniform() * 0.06;
        const double amplitude = level * (0.5 + 0.5 * random.uniform());
        const size_t first = size_t(when * RATE);
        const size_t frames = size_t(grain * RATE);
        double phase = random.uniform() * TAU;
        for (size_t n = 0; n < frames; ++n) {
            const double t = double(n) / double(frames);
            const double envelope =
                std::sin(PI * std::min(1.0, t * 6.0) * 0.5) * std::pow(1.0 - t, 3.0);
            phase += TAU * frequency / RATE;
            const double v =
                (std::sin(phase) + 0.3 * std::sin(phase * 2.01)) * envelope * amplitude;
            out.add(first + n, v * (1.0 - pan * 0.5), v * (1.0 + pan * 0.5));
        }
    }
}

// Noise through a swept band-pass: the airy "whoosh" of the beam.
void swept_noise(Stereo &out, double start, double length, double from_hz, double to_hz, double q,
                 double level, const std::function<double(double)> &shape, std::uint32_t seed) {
    Random random(seed);
    BandPass left_filter, right_filter;
    const size_t first = size_t(start * RATE);
    const size_t count = size_t(length * RATE);
    for (size_t n = 0; n < count; ++n) {
        const double t = double(n) / double(count);
        const double frequency = from_hz * std::pow(to_hz / from_hz, t);
        const double envelope = shape(t) * level;
        out.add(first + n, left_filter.step(random.signed_unit(), frequency, q) * envelope,
                right_filter.step(random.signed_unit(), frequency * 1.03, q) * envelope);
    }
}

// A soft low sine pulse with a quick pitch drop: weight under the chime.
void low_pulse(Stereo &out, double start, double length, double from_hz, double to_hz,
               double level) {
    const size_t first = size_t(start * RATE);
    const size_t count = size_t(length * RATE);
    double phase = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double t = double(n) / double(count);
        const double frequency = to_hz + (from_hz - to_hz) * std::exp(-t * 8.0);
        phase += TAU * frequency / RATE;
        const double envelope = std::min(1.0, t * 60.0) * std::exp(-t * 5.0);
        const double v = std::sin(phase) * envelope * level;
        out.add(first + n, v, v);
    }
}

// A small room: four damped combs in parallel and two all-passes per side (the classic
// Schroeder form), mixed under the dry sound so the effects sit in space, not in the ear.
void add_space(Stereo &sound, double wet, double decay) {
    auto reverb = [&](std::vector<float> &channel, int offset) {
        const int comb_lengths[4] = {1116 + offset, 1188 + offset, 1277 + offset, 1356 + offset};
        const int allpass_lengths[2] = {556 + offset, 441 + offset};
        std::vector<float> wet_out(channel.size(), 0.0f);
        for (int length : comb_lengths) {
            std::vector<float> buffer(size_t(length), 0.0f);
            float filtered = 0.0f;
            size_t index = 0;
            for (size_t n = 0; n < channel.size(); ++n) {
                const float delayed = buffer[index];
                filtered = delayed * 0.7f + filtered * 0.3f;
                buffer[index] = channel[n] + filtered * float(decay);
                wet_out[n] += delayed * 0.25f;
                index = (index + 1) % buffer.size();
            }
        }
        for (int length : allpass_lengths) {
            std::vector<float> buffer(size_t(length), 0.0f);
            size_t index = 0;
            for (size_t n = 0; n < wet_out.size(); ++n) {
                const float delayed = buffer[index];
                const float input = wet_out[n];
                buffer[index] = input + delayed * 0.5f;
                wet_out[n] = delayed - input * 0.5f;
                index = (index + 1) % buffer.size();
            }
        }
        for (size_t n = 0; n < channel.size(); ++n) channel[n] += wet_out[n] * float(wet);
    };
    reverb(sound.left, 0);
    reverb(sound.right, 23);
}

// A knock on a small piece of hard wood: a few inharmonic body modes that die within tens of
// milliseconds, struck by a short burst of filtered noise (the contact).
void wood_knock(Stereo &out, double start, double base_hz, double decay, double level, double pan,
                std::uint32_t seed) {
    static constexpr double MODES[4][2] = {{1.0, 1.0}, {2.57, 0.45}, {4.21, 0.22}, {6.9, 0.1}};
    const size_t first = size_t(start * RATE);
    const size_t count = size_t(decay * 8.0 * RATE);
    Random random(seed);
    BandPass contact;
    for (size_t n = 0; n < count; ++n) {
        const double t = double(n) / RATE;
        double v = 0.0;
        for (const auto &mode : MODES)
            v += mode[1] * std::sin(TAU * base_hz * mode[0] * t) *
                 std::exp(-t / (decay / std::sqrt(mode[0])));
        const double burst = std::exp(-t / 0.0015);
        v += 0.8 * contact.step(random.signed_unit(), base_hz * 3.2, 1.2) * burst;
        v *= std::min(1.0, t / 0.0006) * level;
        out.add(first + n, v * (1.0 - pan * 0.5), v * (1.0 + pan * 0.5));
    }
}

// Fades the last `seconds` to silence, normalises the peak to `peak` (-1 dBFS unless the sound
// must sit quietly under the interface) and interleaves.
std::vector<float> finish(Stereo &sound, double fade_seconds, float peak_level = 0.891f) {
    const size_t frames = sound.frames();
    const size_t fade = std::min(frames, size_t(fade_seconds * RATE));
    for (size_t n = 0; n < fade; ++n) {
        const double g = double(n) / double(fade);
        sound.left[frames - 1 - n] *= float(g * g);
        sound.right[frames - 1 - n] *= float(g * g);
    }
    // A few milliseconds of fade-in, so no file starts with a click.
    for (size_t n = 0; n < std::min(frames, size_t(0.002 * RATE)); ++n) {
        const float g = float(n) / float(0.002 * RATE);
        sound.left[n] *= g;
        sound.right[n] *= g;
    }
    float peak = 0.0f;
    for (size_t n = 0; n < frames; ++n)
        peak = std::max({peak, std::fabs(sound.left[n]), std::fabs(sound.right[n])});
    const float gain = peak > 0.0f ? peak_level / peak : 1.0f;
    std::vector<float> out(frames * 2);
    for (size_t n = 0; n < frames; ++n) {
        out[2 * n] = sound.left[n] * gain;
        out[2 * n + 1] = sound.right[n] * gain;
    }
    return out;
}

}  // namespace

std::vector<float> make_transit_spawn() {
    constexpr double LENGTH = 1.58;
    Stereo sound(LENGTH);
    // The beam: airy noise rising in pitch and swelling, then clearing as the ball forms.
    swept_noise(
        sound, 0.0, 1.3, 260.0, 5200.0, 4.5, 0.3,
        [](double t) { return smoothstep(0.0, 0.55, t) * (1.0 - smoothstep(0.75, 1.0, t)); }, 11);
    // Gathering fragments: sparkles growing denser towards the moment of forming.
    sparkles(
        sound, 0.05, 1.0, 60, 2200.0, 7800.0, 0.16, [](double t) { return 0.15 + 0.85 * t; }, 23);
    // Rising bell glides in a major chord, each a little later, meeting at the bloom.
    const double chord[4] = {440.0, 554.37, 659.25, 880.0};
    for (int i = 0; i < 4; ++i)
        fm_bell(sound, 0.08 + 0.07 * i, 1.0, chord[i] / 2.0, 2.0, 1.6, 0.12, -0.6 + 0.4 * i, 1.0);
    // The bloom: a bright chime chord with a soft low body as the ball appears.
    const double bloom[4] = {880.0, 1108.73, 1318.51, 1760.0};
    for (int i = 0; i < 4; ++i)
        fm_bell(sound, 0.92 + 0.012 * i, 0.66, bloom[i], 3.5, 2.2, 0.14, -0.45 + 0.3 * i);
    low_pulse(sound, 0.9, 0.6, 180.0, 110.0, 0.35);
    add_space(sound, 0.35, 0.72);
    return finish(sound, 0.18);
}

std::vector<float> make_transit_finish() {
    constexpr double LENGTH = 1.46;
    Stereo sound(LENGTH);
    // The strike: a bright chord at once, as the ball is taken up.
    const double bloom[4] = {1046.5, 1318.51, 1567.98, 2093.0};
    for (int i = 0; i < 4; ++i)
        fm_bell(sound, 0.005 * i, 0.9, bloom[i], 3.5, 2.6, 0.15, -0.45 + 0.3 * i);
    low_pulse(sound, 0.0, 0.5, 200.0, 90.0, 0.4);
    // Dissolving: partials gliding down an octave, noise falling away, dust thinning out.
    const double fall[3] = {880.0, 1108.73, 1318.51};
    for (int i = 0; i < 3; ++i)
        fm_bell(sound, 0.12 + 0.05 * i, 1.15, fall[i], 2.0, 1.4, 0.1, -0.5 + 0.5 * i, -1.0);
    swept_noise(
        sound, 0.06, 1.3, 6400.0, 320.0, 4.0, 0.28,
        [](double t) { return smoothstep(0.0, 0.12, t) * std::pow(1.0 - t, 1.6); }, 37);
    sparkles(
        sound, 0.08, 1.1, 55, 2600.0, 9000.0, 0.15, [](double t) { return 1.0 - 0.85 * t; }, 41);
    add_space(sound, 0.4, 0.75);
    return finish(sound, 0.22);
}

std::vector<float> make_checkpoint_mark() {
    constexpr double LENGTH = 0.82;
    Stereo sound(LENGTH);
    // Two crystal notes a fifth apart, the second a beat later and a little to the right.
    fm_bell(sound, 0.0, 0.7, 1318.51, 1.41, 2.4, 0.22, -0.2);
    fm_bell(sound, 0.085, 0.7, 1975.53, 1.41, 2.0, 0.2, 0.25);
    fm_bell(sound, 0.085, 0.6, 987.77, 2.0, 0.8, 0.08, 0.0);
    low_pulse(sound, 0.0, 0.3, 240.0, 150.0, 0.3);
    sparkles(
        sound, 0.02, 0.45, 14, 3000.0, 8000.0, 0.09, [](double t) { return 1.0 - 0.7 * t; }, 53);
    add_space(sound, 0.3, 0.65);
    return finish(sound, 0.15);
}

std::vector<float> make_menu_scroll() {
    Stereo sound(0.12);
    // A light, high tick: the carousel's cards passing one by one.
    wood_knock(sound, 0.0, 1480.0, 0.010, 0.7, 0.0, 71);
    add_space(sound, 0.08, 0.4);
    return finish(sound, 0.03, 0.45f);
}

std::vector<float> make_menu_select() {
    Stereo sound(0.22);
    // Two knocks, the second lower and fuller: a block set down in its place.
    wood_knock(sound, 0.0, 1180.0, 0.012, 0.55, -0.05, 73);
    wood_knock(sound, 0.028, 760.0, 0.022, 0.9, 0.05, 79);
    add_space(sound, 0.12, 0.5);
    return finish(sound, 0.05, 0.55f);
}

std::vector<float> make_intro_sound(double seconds) {
    Stereo sound(seconds);
    // The ball rolls in: a low rumble that slows with it.
    swept_noise(
        sound, 0.3, 2.3, 260.0, 150.0, 2.5, 0.5,
        [](double t) { return smoothstep(0.0, 0.12, t) * (1.0 - smoothstep(0.55, 1.0, t)); }, 91);
    // Each letter it passes rises with a soft wooden tap, up a pentatonic run.
    static constexpr double TAPS[7] = {523.25, 587.33, 659.25, 783.99, 880.0, 1046.5, 1174.66};
    for (int i = 0; i < 7; ++i)
        wood_knock(sound, INTRO_FIRST_LETTER + INTRO_LETTER_STEP * i, TAPS[i], 0.03, 0.35,
                   -0.6 + 0.2 * i, 101 + std::uint32_t(i));
    // The ball settles and the name rings: a warm chord of bells.
    fm_bell(sound, INTRO_CHIME, 2.6, 523.25, 1.0, 1.2, 0.28, -0.15);
    fm_bell(sound, INTRO_CHIME + 0.05, 2.5, 783.99, 1.0, 1.0, 0.22, 0.2);
    fm_bell(sound, INTRO_CHIME + 0.1, 2.4, 1318.51, 1.41, 1.6, 0.14, 0.0);
    low_pulse(sound, INTRO_CHIME, 0.8, 180.0, 130.0, 0.25);
    // The light sweeping across the name: air and glitter.
    swept_noise(
        sound, INTRO_SWEEP, 1.0, 2500.0, 9000.0, 4.0, 0.06,
        [](double t) { return std::sin(PI * t); }, 93);
    sparkles(
        sound, INTRO_SWEEP, 1.0, 24, 3500.0, 9000.0, 0.05, [](double t) { return 1.0 - 0.5 * t; },
        97);
    add_space(sound, 0.35, 0.72);
    return finish(sound, 0.6, 0.7f);
}

const std::vector<EffectSound> &menu_sounds() {
    static const std::vector<EffectSound> sounds = {
        {"menu_scroll_wood.wav", 0.12, make_menu_scroll},
        {"menu_select_wood.wav", 0.22, make_menu_select},
    };
    return sounds;
}

const std::vector<EffectSound> &effect_sounds() {
    static const std::vector<EffectSound> sounds = {
        {"transit_particle_spawn.wav", 1.58, make_transit_spawn},
        {"transit_particle_finish.wav", 1.46, make_transit_finish},
        {"checkpoint_quantum_mark.wav", 0.82, make_checkpoint_mark},
    };
    return sounds;
}

}  // namespace velmora::asset_maker

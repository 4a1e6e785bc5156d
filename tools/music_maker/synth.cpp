/*
 * Makes the instruments and effects of the music from plain arithmetic, one sample at a time. Each
 * instrument function returns a new mono buffer long enough for its own decay or release, and
 * Stereo::mix adds that buffer to a bus with gain and pan. The noisy instruments draw from a Noise
 * passed in by the caller and advance its state, so the order of calls decides what they sound
 * like. echo and reverb read a whole bus and add only their wet signal to the output.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace music {

namespace {

constexpr double PI = 3.14159265358979323846;

std::size_t frames_of(double seconds) {
    // Cuts off any part of a sample; seconds must not be negative.
    return static_cast<std::size_t>(seconds * RATE);
}

// Exponential decay reaching -60 dB after `seconds`.
double decay(double t, double seconds) {
    // exp(-6.9) is about 0.001, which is -60 dB; half-way through, exp(-3.45) still leaves about
    // 0.03.
    return std::exp(-6.9 * t / seconds);
}

// Attack, hold at one, then release over `release` seconds; a short fade kills clicks.
double envelope(double t, double attack, double length, double release) {
    // The attack has to fit inside length, or the level would jump at its end. The squared release
    // falls fast at first: half-way it is at 0.25.
    if (t < attack) return t / attack;
    if (t < length) return 1.0;
    double r = (t - length) / release;
    return r >= 1.0 ? 0.0 : (1.0 - r) * (1.0 - r);
}

// A state-variable low-pass, stable for cut-offs up to a sixth of the rate.
struct LowPass {
    // The filter's memory. Each signal needs its own LowPass, run once per sample in order.
    double low = 0.0, band = 0.0;
    double run(double in, double cutoff_hz, double resonance) {
        // At the clamp f is 2 * sin(PI / 6) = 1. Capping resonance at 0.95 leaves q at 0.05 or
        // more, so the filter keeps some damping.
        double f = 2.0 * std::sin(PI * std::min(cutoff_hz, RATE / 6.0) / RATE);
        double q = 1.0 - std::clamp(resonance, 0.0, 0.95);
        low += f * band;
        double high = in - low - q * band;
        band += f * high;
        return low;
    }
};

// Naive oscillators smoothed by a one-sample band limit: at the pitches used here the aliasing
// stays below the mix.
double saw(double phase) {
    // Starts at 0 for phase 0, climbs to 1 and jumps to -1 at phase 0.5.
    return 2.0 * (phase - std::floor(phase + 0.5));
}
double square(double phase, double width) {
    return (phase - std::floor(phase)) < width ? 1.0 : -1.0;
}
double triangle(double phase) {
    double p = phase - std::floor(phase);
    return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
}

}  // namespace

void Stereo::mix(const std::vector<float> &mono, std::size_t start, float gain, float pan) {
    // Equal-power panning: the centre gives both sides about 0.71, and -1 gives the left
    // everything, so loudness stays even across the field.
    double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * PI / 4.0;
    float l = static_cast<float>(std::cos(angle)) * gain;
    float r = static_cast<float>(std::sin(angle)) * gain;
    // Adds to what is there and drops samples past the end. Only left is checked, so both sides
    // must have the same length.
    for (std::size_t i = 0; i < mono.size() && start + i < left.size(); ++i) {
        left[start + i] += mono[i] * l;
        right[start + i] += mono[i] * r;
    }
}

// An xorshift step with a multiplied output. The top 53 bits divided by 2^52 give 0 to 2, then -1
// to 1. The state must not be zero, because zero would stay zero.
float Noise::next() {
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    uint64_t v = _state * 0x2545F4914F6CDD1Dull;
    return static_cast<float>(static_cast<double>(v >> 11) / 4503599627370496.0 - 1.0);
}

uint32_t Noise::below(uint32_t n) {
    // A draw of 0.5 with n = 3 gives 0.75 * 3 = 2.25, so 2. The float from next can round up to 1,
    // which would give n itself; % n turns that into 0. With n = 0 nothing is drawn.
    return n ? static_cast<uint32_t>((next() + 1.0f) * 0.5f * n) % n : 0;
}

double midi_hz(double note) {
    // Note 69 is 440 Hz and 12 notes double the frequency, so note 45 is 110 Hz.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

std::vector<float> kick(float punch) {
    std::vector<float> out(frames_of(0.45));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        // The pitch drops quickly to 48 Hz; with punch 0.9 it starts at 212 Hz. Summing phase step
        // by step keeps the wave unbroken while the frequency moves.
        double hz = 48.0 + (110.0 + 60.0 * punch) * std::exp(-t * 28.0);
        phase += hz / RATE;
        double body = std::sin(2.0 * PI * phase) * decay(t, 0.42);
        // A 4 ms pulse that marks the start of the beat; it scales with punch, as the pitch drop
        // does.
        double click = (t < 0.004 ? (1.0 - t / 0.004) : 0.0) * 0.3 * punch;
        out[i] = static_cast<float>(std::tanh(1.6 * (body + click)));
    }
    return out;
}

std::vector<float> snare(Noise &noise, float tone) {
    std::vector<float> out(frames_of(0.3));
    LowPass lp;
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double n = noise.next();
        double hiss = n - lp.run(n, 1800.0, 0.1);  // the high part of the noise
        // The drum's body falls from 225 to 185 Hz and fades before the hiss does. tone scales
        // only this body.
        phase += (185.0 + 40.0 * std::exp(-t * 40.0)) / RATE;
        double body = std::sin(2.0 * PI * phase) * decay(t, 0.12) * tone;
        out[i] = static_cast<float>(0.8 * hiss * decay(t, 0.22) + 0.6 * body);
    }
    return out;
}

std::vector<float> clap(Noise &noise) {
    std::vector<float> out(frames_of(0.32));
    LowPass lp, lp2;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        // Three quick bursts, then the tail: the hands of several players.
        double bursts = 0.0;
        // Takes the loudest burst instead of their sum, so the level returns to 1 at 0, 11 and 22
        // ms without building up.
        for (double at : {0.0, 0.011, 0.022})
            if (t >= at) bursts = std::max(bursts, decay(t - at, 0.03));
        double tail = decay(t, 0.26) * 0.5;
        double n = noise.next();
        // Removes the lows below about 900 Hz, then the highs above about 3200 Hz, leaving a band
        // of noise.
        double band = lp2.run(n - lp.run(n, 900.0, 0.0), 3200.0, 0.3);
        out[i] = static_cast<float>(band * std::max(bursts, tail) * 1.6);
    }
    return out;
}

std::vector<float> hat(Noise &noise, bool open) {
    double length = open ? 0.34 : 0.06;
    std::vector<float> out(frames_of(length + 0.02));
    LowPass lp;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double n = noise.next();
        double high = n - lp.run(n, 6500.0, 0.2);
        out[i] = static_cast<float>(high * decay(t, length));
    }
    return out;
}

std::vector<float> shaker(Noise &noise) {
    std::vector<float> out(frames_of(0.09));
    LowPass lp;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double n = noise.next();
        double high = n - lp.run(n, 4200.0, 0.0);
        // Swells for 20 ms instead of starting at full level, which sets it apart from the hat.
        double shape = t < 0.02 ? t / 0.02 : decay(t - 0.02, 0.07);
        out[i] = static_cast<float>(high * shape * 0.7);
    }
    return out;
}

std::vector<float> bass(double note, double seconds, float brightness) {
    double release = 0.06;
    std::vector<float> out(frames_of(seconds + release));
    double hz = midi_hz(note);
    LowPass lp;
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        phase += hz / RATE;
        // A saw, a square one octave below from the halved phase, and a sine that keeps the
        // fundamental strong.
        double raw = 0.6 * saw(phase) + 0.4 * square(phase * 0.5, 0.5) * 0.5 +
                     0.5 * std::sin(2.0 * PI * phase);
        // The filter follows the note and closes after the start: at 110 Hz with brightness 0.7 it
        // falls from 640 Hz towards 255 Hz.
        double cutoff = hz * (1.5 + 5.0 * brightness * std::exp(-t * 9.0)) + 90.0;
        double v = lp.run(raw, cutoff, 0.45) * envelope(t, 0.004, seconds, release);
        out[i] = static_cast<float>(std::tanh(1.4 * v));
    }
    return out;
}

std::vector<float> pad_voice(double note, double seconds, float cutoff_hz, uint32_t seed) {
    // The attack takes at most 35% of the note, so it is over before the release: 0.84 s for a 2.4
    // s bar.
    double attack = std::min(0.9, seconds * 0.35), release = 1.2;
    std::vector<float> out(frames_of(seconds + release));
    double hz = midi_hz(note);
    // Detuning in semitones makes the three saws beat slowly against each other; the seed shifts
    // their start phases so that the voices of a chord do not move together.
    std::array<double, 3> detune{-0.11, 0.0, 0.12};
    std::array<double, 3> phase{0.13 * (seed % 7), 0.37, 0.71 * ((seed >> 3) % 5)};
    LowPass lp;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double sum = 0.0;
        for (std::size_t k = 0; k < 3; ++k) {
            phase[k] += hz * std::pow(2.0, detune[k] / 12.0) / RATE;
            sum += saw(phase[k]);
        }
        // The filter opens slowly and breathes, so a held chord does not sound frozen.
        double cut = cutoff_hz * (0.75 + 0.25 * std::sin(2.0 * PI * 0.21 * t + seed));
        double v = lp.run(sum / 3.0, cut, 0.2) * envelope(t, attack, seconds, release);
        out[i] = static_cast<float>(v);
    }
    return out;
}

std::vector<float> pluck(Noise &noise, double note, double seconds, float damping) {
    double hz = midi_hz(note);
    // A plucked string as a loop of noise one period long. The length is a whole number of
    // samples, so high notes are tuned more coarsely, and at least 2 so that each sample has a
    // neighbour to blend with.
    std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(RATE / hz));
    std::vector<double> line(period);
    LowPass shape;
    for (auto &v : line) v = shape.run(noise.next(), 5000.0, 0.0);
    std::vector<float> out(frames_of(seconds + 0.05));
    std::size_t at = 0;
    double blend = 0.5 - 0.02 * damping;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        std::size_t next = (at + 1) % period;
        double v = line[at];
        // Each lap averages neighbouring samples and loses a little level, so the high partials
        // die first as on a real string. With damping 0.4 the factor is 0.9936.
        line[at] = (blend * line[at] + (1.0 - blend) * line[next]) * (0.996 - 0.006 * damping);
        at = next;
        // The string may still be ringing when its time is up, so the last 50 ms fade it to zero.
        double fade = t > seconds ? std::max(0.0, 1.0 - (t - seconds) / 0.05) : 1.0;
        out[i] = static_cast<float>(v * fade);
    }
    return out;
}

std::vector<float> bell(double note, double seconds) {
    std::vector<float> out(frames_of(seconds));
    double hz = midi_hz(note);
    double carrier = 0.0, modulator = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        // The modulator runs at 3.5 times the note, which gives the partials of struck metal. Its
        // depth falls from 2.2 to about 0.8 after 0.2 s, so a bright strike settles towards a
        // sine.
        modulator += hz * 3.5 / RATE;
        double index = 2.2 * std::exp(-t * 5.0);
        carrier += hz / RATE;
        double v = std::sin(2.0 * PI * carrier + index * std::sin(2.0 * PI * modulator));
        double attack = t < 0.003 ? t / 0.003 : 1.0;
        out[i] = static_cast<float>(v * attack * decay(t, seconds));
    }
    return out;
}

std::vector<float> lead(double note, double seconds, float pulse_mix) {
    double release = 0.18;
    std::vector<float> out(frames_of(seconds + release));
    double hz = midi_hz(note);
    double phase = 0.0;
    LowPass lp;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        // Vibrato comes in after the note has settled, as a singer's would.
        double depth = std::clamp((t - 0.18) / 0.3, 0.0, 1.0) * 0.0045;
        // The vibrato reaches 0.45% of the pitch, about 8 cents, by 0.48 s.
        phase += hz * (1.0 + depth * std::sin(2.0 * PI * 5.2 * t)) / RATE;
        double raw = pulse_mix * square(phase, 0.32) + (1.0 - pulse_mix) * triangle(phase);
        double v = lp.run(raw, hz * 6.0 + 1200.0, 0.15);
        out[i] = static_cast<float>(v * envelope(t, 0.012, seconds, release));
    }
    return out;
}

void echo(const Stereo &in, Stereo &out, double delay_seconds, float feedback, float wet) {
    // The delay must come to at least one sample, since the loop takes the index modulo d.
    std::size_t d = frames_of(delay_seconds);
    std::vector<double> l(d, 0.0), r(d, 0.0);
    double tone_l = 0.0, tone_r = 0.0;
    for (std::size_t i = 0; i < in.frames(); ++i) {
        std::size_t k = i % d;
        // Read before the slot is overwritten, so it holds the value from d samples ago; the first
        // d frames are silent.
        double dl = l[k], dr = r[k];
        // A one-pole low-pass in the loop makes each repeat duller than the one before. feedback
        // must stay below 1 for the repeats to die away.
        tone_l += 0.35 * (dl - tone_l);
        tone_r += 0.35 * (dr - tone_r);
        // Ping-pong: each side's repeat feeds the other.
        l[k] = in.left[i] + tone_r * feedback;
        // The right input enters at 0.3, so a centred sound is first repeated mostly on the left
        // and then crosses over.
        r[k] = in.right[i] * 0.3 + tone_l * feedback;
        out.left[i] += static_cast<float>(dl * wet);
        out.right[i] += static_cast<float>(dr * wet);
    }
}

// Six parallel combs build the decay and three all-pass stages in series thicken it, separately
// for each side. Their differing lengths keep the repeats from falling together.
void reverb(const Stereo &in, Stereo &out, float room, float wet) {
    // Comb and all-pass lengths in samples at 44.1 kHz; the right side is spread by 23 samples.
    static constexpr std::array<int, 6> combs{1557, 1617, 1491, 1422, 1277, 1356};
    static constexpr std::array<int, 3> passes{556, 441, 341};
    for (int side = 0; side < 2; ++side) {
        const auto &src = side == 0 ? in.left : in.right;
        auto &dst = side == 0 ? out.left : out.right;
        std::vector<std::vector<double>> comb(combs.size());
        std::vector<double> damp(combs.size(), 0.0);
        std::vector<std::size_t> at(combs.size(), 0);
        for (std::size_t c = 0; c < combs.size(); ++c) comb[c].assign(combs[c] + 23 * side, 0.0);
        std::vector<std::vector<double>> pass(passes.size());
        std::vector<std::size_t> pat(passes.size(), 0);
        for (std::size_t p = 0; p < passes.size(); ++p) pass[p].assign(passes[p] + 23 * side, 0.0);
        for (std::size_t i = 0; i < src.size(); ++i) {
            // Scaled down because the combs build up: with room at 0.84 a steady input grows 6.25
            // times in each, 37.5 times over six, and 0.015 brings that to about 0.56.
            double x = src[i] * 0.015;
            double sum = 0.0;
            for (std::size_t c = 0; c < combs.size(); ++c) {
                double y = comb[c][at[c]];
                // Smooths what is fed back, so the highs fade sooner than the lows. room must stay
                // below 1, or the tail would not die out.
                damp[c] = y * 0.6 + damp[c] * 0.4;
                comb[c][at[c]] = x + damp[c] * room;
                at[c] = (at[c] + 1) % comb[c].size();
                sum += y;
            }
            for (std::size_t p = 0; p < passes.size(); ++p) {
                double b = pass[p][pat[p]];
                pass[p][pat[p]] = sum + b * 0.5;
                sum = b - sum;
                pat[p] = (pat[p] + 1) % pass[p].size();
            }
            dst[i] += static_cast<float>(sum * wet);
        }
    }
}

}  // namespace music

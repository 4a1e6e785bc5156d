// The instruments and effects the game's music is played with: every sound is computed from
// nothing but arithmetic and a seeded noise source, so a track comes out the same, sample for
// sample, every time it is made.
#pragma once

#include <cstdint>
#include <vector>

namespace music {

constexpr int RATE = 44100;

// A stereo buffer of 32-bit float samples.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t frames() const { return left.size(); }
    // Adds `mono` at `start` with a constant-power pan (-1 left .. +1 right) and a gain.
    void mix(const std::vector<float> &mono, std::size_t start, float gain, float pan);
};

// xorshift64*: a small noise source whose sequence depends only on its seed.
class Noise {
public:
    explicit Noise(uint64_t seed) : _state(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    float next();  // uniform in -1..1
    uint32_t below(uint32_t n);

private:
    uint64_t _state;
};

double midi_hz(double note);

// One note of an instrument: its sound, from its attack to the end of its release.
std::vector<float> kick(float punch);
std::vector<float> snare(Noise &noise, float tone);
std::vector<float> clap(Noise &noise);
std::vector<float> hat(Noise &noise, bool open);
std::vector<float> shaker(Noise &noise);
// Saw and square mixed through a resonant low-pass whose cut-off falls with the note.
std::vector<float> bass(double note, double seconds, float brightness);
// Three detuned saws softened by a low-pass; slow attack and release.
std::vector<float> pad_voice(double note, double seconds, float cutoff_hz, uint32_t seed);
// A plucked string (Karplus-Strong).
std::vector<float> pluck(Noise &noise, double note, double seconds, float damping);
// Two-operator FM bell: bright at the strike, a pure tone as it rings out.
std::vector<float> bell(double note, double seconds);
// Pulse and triangle with delayed vibrato: the singing lead.
std::vector<float> lead(double note, double seconds, float pulse_mix);

// A send effect: feedback echo with a darkening repeat, in stereo ping-pong.
void echo(const Stereo &in, Stereo &out, double delay_seconds, float feedback, float wet);
// A send effect: a small hall (parallel combs, then all-passes, per side).
void reverb(const Stereo &in, Stereo &out, float room, float wet);

}  // namespace music

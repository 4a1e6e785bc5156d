// The mixer's cost for one second of audio with 32 voices on the three buses, at the device's
// rate, as the audio thread would pay it.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_wav.h"

namespace {

void BM_MixOneSecond(benchmark::State &state) {
    const int voices = int(state.range(0));
    const int rate = int(state.range(1));
    engine::AudioServer audio;
    std::vector<float> frames(size_t(rate) * 2);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = float(i % 200) / 200.0f - 0.5f;
    auto stream = engine::AudioStreamWav::from_frames(std::move(frames), rate);
    for (int v = 0; v < voices; ++v) {
        auto id = audio.play(stream, v % 3, -6.0f, 0.0, true);
        engine::AudioServer::Spatial spatial;
        spatial.attenuation_db = -float(v);
        spatial.pan = float(v % 5) / 2.0f - 1.0f;
        if (v % 2) audio.set_spatial(id, spatial);
    }
    std::vector<float> out(size_t(engine::AudioServer::MIX_RATE) * 2);
    const int block = 1024;
    for (auto _ : state) {
        for (int done = 0; done < engine::AudioServer::MIX_RATE; done += block) {
            int n = std::min(block, engine::AudioServer::MIX_RATE - done);
            audio.mix(out.data() + size_t(done) * 2, n);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * engine::AudioServer::MIX_RATE);
    state.counters["voices"] = voices;
}
// 32 voices at the mix rate, and at 22050 Hz (resampled).
BENCHMARK(BM_MixOneSecond)->Args({32, 44100})->Args({32, 22050})->Args({1, 44100})
    ->Unit(benchmark::kMillisecond);

}  // namespace

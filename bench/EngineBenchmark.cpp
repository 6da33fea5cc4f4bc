// Seconds of audio rendered per second of CPU ("xRealTime") for the whole engine in each mode, and
// for the oversampler alone (same configuration, up and down, no voice) as the floor the voice
// sits on, next to JUCE's oversampler that it reproduces. "xFloorCost" is CPU time per block over
// the floor's. The engine's guard against bad audio is measured against the engine without it,
// with clean input and with a burst of bad samples in every block ("xUnguardedCost"), and its
// own work alone.
#include "engine/ChorusEngine.h"
#include "engine/NonFiniteSamples.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <ctime>
#include <map>
#include <memory>
#include <type_traits>

namespace
{
constexpr int blockSize = 512;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A chord of detuned partials with a little noise: every stage of the voice sees a moving level.
juce::AudioBuffer<float> makeInput(double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> input(2, numSamples);
    juce::Random random(1234);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const double tone = std::sin(6.283185307179586 * (220.0 + ch) * t)
                                + 0.5 * std::sin(6.283185307179586 * 331.0 * t);
            input.setSample(ch, i, static_cast<float>(0.25 * tone) + 0.01f * (random.nextFloat() - 0.5f));
        }
    return input;
}

std::map<int, double>& floorSecondsPerBlock()
{
    static std::map<int, double> seconds;
    return seconds;
}

void reportRealTime(benchmark::State& state, double sampleRate, double cpuSeconds, bool isFloor)
{
    const double blocks = static_cast<double>(state.iterations());
    const double audioSeconds = blocks * blockSize / sampleRate;
    state.counters["xRealTime"] = audioSeconds / cpuSeconds;
    const auto rate = static_cast<int>(sampleRate);
    if (isFloor)
        floorSecondsPerBlock()[rate] = cpuSeconds / blocks;
    else if (floorSecondsPerBlock().count(rate) != 0)
        state.counters["xFloorCost"] = (cpuSeconds / blocks) / floorSecondsPerBlock()[rate];
}

// An oversampler alone, up and down, with nothing in between. The engine's own is the floor;
// JUCE's, which it reproduces, is measured for comparison.
template <typename Oversampler, bool isFloor>
void oversamplerAlone(benchmark::State& state)
{
    const double sampleRate = static_cast<double>(state.range(0));
    juce::ScopedNoDenormals noDenormals;
    std::unique_ptr<Oversampler> oversampler;
    if constexpr (std::is_same_v<Oversampler, HalfBandOversampler>)
        oversampler = std::make_unique<HalfBandOversampler>();
    else
        oversampler = std::make_unique<Oversampler>(2, 2, Oversampler::filterHalfBandFIREquiripple, true, true);
    oversampler->initProcessing(blockSize);
    const auto input = makeInput(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);

    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        juce::dsp::AudioBlock<float> block(buffer);
        benchmark::DoNotOptimize(oversampler->processSamplesUp(block).getChannelPointer(0));
        oversampler->processSamplesDown(block);
        benchmark::ClobberMemory();
    }
    reportRealTime(state, sampleRate, threadCpuSeconds() - start, isFloor);
}

void wholeEngine(benchmark::State& state)
{
    const double sampleRate = static_cast<double>(state.range(0));
    juce::ScopedNoDenormals noDenormals;
    ChorusEngine engine;
    engine.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    engine.setMode(static_cast<int>(state.range(1)));
    engine.setMix(0.5f);
    engine.reset();
    const auto input = makeInput(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);

    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        engine.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    reportRealTime(state, sampleRate, threadCpuSeconds() - start, false);
}

// Mode 2 with the guard (process) and without it (the voice called directly, as process did before
// the guard), a block through each in turn, so that the machine's load weighs on both alike. The
// unguarded engine always gets clean input; the guarded one gets it clean (burst 0), with ten
// NaNs (burst 1) or with ten samples of +-3e38, which overflow inside the voice and start the
// engine afresh (burst 2), in every block.
void guardAgainstBadAudio(benchmark::State& state)
{
    const double sampleRate = static_cast<double>(state.range(0));
    const auto burst = state.range(1);
    juce::ScopedNoDenormals noDenormals;
    ChorusEngine guarded, unguarded;
    for (auto* engine : {&guarded, &unguarded})
    {
        engine->prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
        engine->setMode(2);
        engine->setMix(0.5f);
        engine->reset();
    }
    const auto clean = makeInput(sampleRate, blockSize);
    auto input = clean;
    if (burst != 0)
        for (int i = 200; i < 210; ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample(ch, i,
                                burst == 1 ? std::numeric_limits<float>::quiet_NaN()
                                           : ((i + ch) % 2 == 0 ? 3.0e38f : -3.0e38f));
    juce::AudioBuffer<float> buffer(2, blockSize);

    double guardedSeconds = 0.0, unguardedSeconds = 0.0;
    bool guardedFirst = false;
    for (auto _ : state)
    {
        guardedFirst = !guardedFirst;
        for (bool isGuarded : {guardedFirst, !guardedFirst})
        {
            buffer.makeCopyOf(isGuarded ? input : clean, true);
            const double start = threadCpuSeconds();
            if (isGuarded)
                guarded.process(buffer);
            else
                unguarded.processChunk(buffer); // one block is one chunk
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
            benchmark::ClobberMemory();
            (isGuarded ? guardedSeconds : unguardedSeconds) += threadCpuSeconds() - start;
        }
    }
    reportRealTime(state, sampleRate, guardedSeconds, false);
    state.counters["xUnguardedCost"] = guardedSeconds / unguardedSeconds;
}

// The guard's own work on a clean block, too small to stand out of the engine's: the scans of the
// input and of the output, and the check of the voice's state.
void guardAlone(benchmark::State& state)
{
    ChorusEngine engine;
    engine.prepare({48000.0, static_cast<juce::uint32>(blockSize), 2});
    auto buffer = makeInput(48000.0, blockSize);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            silenceNonFinite(buffer.getWritePointer(ch), blockSize);
        bool bad = false;
        for (int ch = 0; ch < 2; ++ch)
            bad |= containsNonFinite(buffer.getReadPointer(ch), blockSize);
        bad |= !engine.voiceStateIsFinite();
        benchmark::DoNotOptimize(bad);
        benchmark::ClobberMemory();
    }
}
} // namespace

// The floor first, so that the engine's runs can be related to it.
BENCHMARK(oversamplerAlone<HalfBandOversampler, true>)->Name("Oversampler/rate")->Arg(44100)->Arg(48000);
BENCHMARK(oversamplerAlone<juce::dsp::Oversampling<float>, false>)
    ->Name("JuceOversampler/rate")
    ->Arg(44100)
    ->Arg(48000);
BENCHMARK(wholeEngine)
    ->Name("Engine/rate/mode")
    ->ArgsProduct({{44100, 48000}, {1, 2, 3, 4}});
BENCHMARK(guardAgainstBadAudio)->Name("Guard/rate/burst")->ArgsProduct({{44100, 48000}, {0, 1, 2}});
BENCHMARK(guardAlone)->Name("GuardAlone");

BENCHMARK_MAIN();

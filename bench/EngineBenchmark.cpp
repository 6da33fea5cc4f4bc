// Seconds of audio rendered per second of CPU ("xRealTime") for the whole engine in each mode, and
// for the oversampler alone (same configuration, up and down, no voice) as the floor the voice
// sits on, next to JUCE's oversampler that it reproduces. "xFloorCost" is CPU time per block over
// the floor's.
#include "engine/ChorusEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

BENCHMARK_MAIN();

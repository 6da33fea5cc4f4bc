// Seconds of audio rendered per second of CPU ("xRealTime") for the whole engine in each mode, and
// for the oversampler alone (same configuration, up and down, no voice) as the floor the voice
// sits on, next to JUCE's oversampler that it reproduces. "xFloorCost" is CPU time per block over
// the floor's. The engine also runs without its guard against bad audio (the voice called
// directly, as process did before it), with a burst of bad samples in every block, and the
// guard's work alone; "xUnguardedCost" is CPU time per block over the unguarded engine's in mode 2.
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

std::map<int, double>& unguardedSecondsPerBlock()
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

enum class Run
{
    unguarded, // the voice called directly, as process did before the guard
    guarded,
    nanBurst,     // guarded, ten NaNs in every block
    overflowBurst // guarded, ten samples of +-3e38 in every block, so the engine starts afresh each time
};

void runEngine(benchmark::State& state, Run run, int mode)
{
    const double sampleRate = static_cast<double>(state.range(0));
    juce::ScopedNoDenormals noDenormals;
    ChorusEngine engine;
    engine.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    engine.setMode(mode);
    engine.setMix(0.5f);
    engine.reset();
    auto input = makeInput(sampleRate, blockSize);
    if (run == Run::nanBurst || run == Run::overflowBurst)
        for (int i = 200; i < 210; ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample(ch, i,
                                run == Run::nanBurst ? std::numeric_limits<float>::quiet_NaN()
                                                     : ((i + ch) % 2 == 0 ? 3.0e38f : -3.0e38f));
    juce::AudioBuffer<float> buffer(2, blockSize);

    const double start = threadCpuSeconds();
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        if (run == Run::unguarded)
            engine.processChunk(buffer); // one block is one chunk
        else
            engine.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    const double cpuSeconds = threadCpuSeconds() - start;
    reportRealTime(state, sampleRate, cpuSeconds, false);

    const auto rate = static_cast<int>(sampleRate);
    const double perBlock = cpuSeconds / static_cast<double>(state.iterations());
    if (run == Run::unguarded)
        unguardedSecondsPerBlock()[rate] = perBlock;
    else if (mode == 2 && unguardedSecondsPerBlock().count(rate) != 0)
        state.counters["xUnguardedCost"] = perBlock / unguardedSecondsPerBlock()[rate];
}

void wholeEngine(benchmark::State& state)
{
    runEngine(state, Run::guarded, static_cast<int>(state.range(1)));
}

void unguardedEngine(benchmark::State& state)
{
    runEngine(state, Run::unguarded, 2);
}

void engineWithNanBursts(benchmark::State& state)
{
    runEngine(state, Run::nanBurst, 2);
}

void engineWithOverflowBursts(benchmark::State& state)
{
    runEngine(state, Run::overflowBurst, 2);
}

// The guard's own work on a clean block, which the engine's run can hardly tell from noise: the
// scans of the input and of the output, and the check of the voice's state.
void guardAlone(benchmark::State& state)
{
    const double sampleRate = static_cast<double>(state.range(0));
    ChorusEngine engine;
    engine.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    auto buffer = makeInput(sampleRate, blockSize);

    const double start = threadCpuSeconds();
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
    const double perBlock = (threadCpuSeconds() - start) / static_cast<double>(state.iterations());
    const auto rate = static_cast<int>(sampleRate);
    if (unguardedSecondsPerBlock().count(rate) != 0)
        state.counters["xUnguardedCost"] = perBlock / unguardedSecondsPerBlock()[rate];
}
} // namespace

// The floor and the unguarded engine first, so that the engine's runs can be related to them.
BENCHMARK(oversamplerAlone<HalfBandOversampler, true>)->Name("Oversampler/rate")->Arg(44100)->Arg(48000);
BENCHMARK(oversamplerAlone<juce::dsp::Oversampling<float>, false>)
    ->Name("JuceOversampler/rate")
    ->Arg(44100)
    ->Arg(48000);
BENCHMARK(unguardedEngine)->Name("EngineUnguarded/rate")->Arg(44100)->Arg(48000);
BENCHMARK(wholeEngine)
    ->Name("Engine/rate/mode")
    ->ArgsProduct({{44100, 48000}, {1, 2, 3, 4}});
BENCHMARK(engineWithNanBursts)->Name("EngineNanBursts/rate")->Arg(44100)->Arg(48000);
BENCHMARK(engineWithOverflowBursts)->Name("EngineOverflowBursts/rate")->Arg(44100)->Arg(48000);
BENCHMARK(guardAlone)->Name("Guard/rate")->Arg(44100)->Arg(48000);

BENCHMARK_MAIN();

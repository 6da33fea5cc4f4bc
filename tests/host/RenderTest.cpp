// Audio through the built module, as a host would send it.
#include "host/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::AudioBuffer<float> testSignal(double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> signal(2, numSamples);
    juce::Random random(11);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample(ch, i,
                             static_cast<float>(0.3 * std::sin(6.283185307179586 * (440.0 + 3.0 * ch) * i / sampleRate))
                                 + 0.05f * (random.nextFloat() - 0.5f));
    return signal;
}

std::unique_ptr<juce::AudioPluginInstance> loadPrepared(TestHost& host, double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = host.load(TestHost::builtBundle(), sampleRate, blockSize, error);
    EXPECT_NE(instance, nullptr) << error;
    if (instance != nullptr)
        instance->prepareToPlay(sampleRate, blockSize);
    return instance;
}
} // namespace

// "On" off: the module passes the input through delayed by exactly the latency it reports,
// across block boundaries, with silence before it.
TEST(Render, BypassIsTheInputDelayedByTheReportedLatency)
{
    TestHost host;
    auto instance = loadPrepared(host, 48000.0, 512);
    ASSERT_NE(instance, nullptr);
    const int L = instance->getLatencySamples();
    ASSERT_GT(L, 0);

    TestHost::setPlainValue(*instance, "On", 0.0f);
    const auto input = testSignal(48000.0, 12000);
    const auto output = TestHost::render(*instance, input, 300);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < input.getNumSamples(); ++k)
            ASSERT_EQ(output.getSample(ch, k), k < L ? 0.0f : input.getSample(ch, k - L)) << ch << " " << k;
}

// "On" on: the output is the chorus, clearly not the aligned dry signal, and finite.
TEST(Render, EffectChangesTheSignal)
{
    TestHost host;
    auto instance = loadPrepared(host, 48000.0, 512);
    ASSERT_NE(instance, nullptr);
    const int L = instance->getLatencySamples();

    TestHost::setPlainValue(*instance, "On", 1.0f);
    TestHost::setPlainValue(*instance, "Mode", 3.0f);
    TestHost::setPlainValue(*instance, "Mix", 100.0f);
    const auto input = testSignal(48000.0, 24000);
    const auto output = TestHost::render(*instance, input, 512);

    double difference = 0.0, level = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = L; k < input.getNumSamples(); ++k)
        {
            ASSERT_TRUE(std::isfinite(output.getSample(ch, k))) << k;
            const double d = output.getSample(ch, k) - input.getSample(ch, k - L);
            difference += d * d;
            level += static_cast<double>(input.getSample(ch, k - L)) * input.getSample(ch, k - L);
        }
    EXPECT_GT(difference, 0.1 * level);
    EXPECT_GT(output.getMagnitude(0, 0, output.getNumSamples()), 0.05f);
}

// A burst of NaNs and then one of finite samples that overflow inside the voice, as the module
// gets them from a host: nothing non-finite comes out, and within 100 ms of each burst the level
// is that of a clean run again.
TEST(Render, BadAudioNeverComesOutAndTheSoundReturns)
{
    constexpr double rate = 48000.0;
    TestHost host;
    auto clean = loadPrepared(host, rate, 512);
    auto hit = loadPrepared(host, rate, 512);
    ASSERT_NE(clean, nullptr);
    ASSERT_NE(hit, nullptr);
    for (auto* instance : {clean.get(), hit.get()})
    {
        TestHost::setPlainValue(*instance, "On", 1.0f);
        TestHost::setPlainValue(*instance, "Mode", 0.0f);
        TestHost::setPlainValue(*instance, "Mix", 50.0f);
    }

    // Mostly noise, whose level the chorus's comb leaves alone wherever its oscillators stand:
    // an overflow starts them afresh, and a clean run's are elsewhere by then.
    juce::AudioBuffer<float> input(2, 96000);
    juce::Random random(5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample(ch, i,
                            static_cast<float>(0.1 * std::sin(6.283185307179586 * 440.0 * i / rate))
                                + 0.5f * (random.nextFloat() - 0.5f));
    auto bad = input;
    const int bursts[2] = {24000, 72000};
    for (int i = 0; i < 10; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            bad.setSample(ch, bursts[0] + i, std::numeric_limits<float>::quiet_NaN());
            bad.setSample(ch, bursts[1] + i, i % 2 == 0 ? 3.0e38f : -3.0e38f);
        }
    const auto expected = TestHost::render(*clean, input, 512);
    const auto output = TestHost::render(*hit, bad, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < output.getNumSamples(); ++k)
            ASSERT_TRUE(std::isfinite(output.getSample(ch, k))) << ch << " " << k;

    constexpr int window = 960; // 20 ms
    const int soundBack[2] = {bursts[0] + 10 + 4800, bursts[1] + 10 + 4800};
    const int until[2] = {bursts[1], output.getNumSamples()};
    for (int b = 0; b < 2; ++b)
        for (int ch = 0; ch < 2; ++ch)
            for (int start = soundBack[b]; start + window <= until[b]; start += window)
            {
                const double level = output.getRMSLevel(ch, start, window);
                const double cleanLevel = expected.getRMSLevel(ch, start, window);
                ASSERT_LT(std::abs(20.0 * std::log10((level + 1.0e-12) / cleanLevel)), 3.0)
                    << "burst " << b << ", channel " << ch << ", from sample " << start;
            }
}

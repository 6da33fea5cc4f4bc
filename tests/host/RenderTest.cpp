// Audio through the built module, as a host would send it.
#include "host/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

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

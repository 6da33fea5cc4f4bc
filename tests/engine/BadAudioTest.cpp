// Bursts of bad samples through the audio callback: NaNs, infinities, finite values large enough
// to overflow inside the voice, and denormals. None may come out non-finite, and none may keep the
// plug-in from sounding once the input is good again.
#include "processor/TavrolaAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numSamples = 48000; // 1 s
constexpr int burstLength = 10;

enum class Burst
{
    nan,
    infinity, // alternately +Inf and -Inf
    overflow, // +-3e38: finite, but the oversampler's doubling and sums overflow
    huge,     // +-1e20: finite all the way through
    denormal  // +-1e-40
};

float badSample(Burst burst, int index)
{
    const float sign = index % 2 == 0 ? 1.0f : -1.0f;
    switch (burst)
    {
    case Burst::nan:
        return std::numeric_limits<float>::quiet_NaN();
    case Burst::infinity:
        return sign * std::numeric_limits<float>::infinity();
    case Burst::overflow:
        return sign * 3.0e38f;
    case Burst::huge:
        return sign * 1.0e20f;
    case Burst::denormal:
        return sign * 1.0e-40f;
    }
    return 0.0f;
}

const char* burstName(Burst burst)
{
    switch (burst)
    {
    case Burst::nan:
        return "NaN";
    case Burst::infinity:
        return "Infinity";
    case Burst::overflow:
        return "Overflow";
    case Burst::huge:
        return "Huge";
    case Burst::denormal:
        return "Denormal";
    }
    return "";
}

// Where the burst's first sample falls. Its end matters as much: an overflow in the last samples
// of a block leaves that block's output finite, held back by the dry path's latency and the wet
// delay, while the voice's followers and filters have already taken it in.
struct Position
{
    const char* name;
    int start;
};

const Position insideABlock{"InsideABlock", 46 * blockSize + 100};
const Position startingABlock{"StartingABlock", 47 * blockSize};
const Position endingABlock{"EndingABlock", 47 * blockSize - burstLength};

// Two sines and white noise, about -10 dBFS at their peaks, a little different in each ear. The
// noise keeps the level steady through the chorus's comb, wherever its oscillators stand.
juce::AudioBuffer<float> sinesAndNoise()
{
    juce::AudioBuffer<float> signal(2, numSamples);
    juce::Random random(7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            signal.setSample(ch, i,
                             static_cast<float>(0.1 * std::sin(6.283185307179586 * (220.0 + 3.0 * ch) * t)
                                                + 0.06 * std::sin(6.283185307179586 * 331.0 * t))
                                 + 0.3f * (random.nextFloat() - 0.5f));
        }
    return signal;
}

void addBurst(juce::AudioBuffer<float>& signal, Burst burst, bool bothChannels, int start,
              bool asSilence = false)
{
    for (int ch = 0; ch < (bothChannels ? 2 : 1); ++ch)
        for (int i = 0; i < burstLength; ++i)
            signal.setSample(ch, start + i, asSilence ? 0.0f : badSample(burst, i));
}

juce::AudioBuffer<float> withBurst(Burst burst, bool bothChannels, int start, bool asSilence = false)
{
    auto signal = sinesAndNoise();
    addBurst(signal, burst, bothChannels, start, asSilence);
    return signal;
}

struct Settings
{
    int mode = 1;
    float mix = 50.0f; // percent
    bool on = true;
    int preparedBlock = blockSize;
    int hostBlock = blockSize;
};

void PrintTo(const Settings& s, std::ostream* os)
{
    *os << "mode " << s.mode << ", mix " << s.mix << " %, " << (s.on ? "on" : "off") << ", prepared for "
        << s.preparedBlock << ", blocks of " << s.hostBlock;
}

void prepare(TavrolaAudioProcessor& processor, const Settings& settings)
{
    processor.parameters.getRawParameterValue("mode")->store(static_cast<float>(settings.mode - 1));
    processor.parameters.getRawParameterValue("on")->store(settings.on ? 1.0f : 0.0f);
    processor.parameters.getRawParameterValue("mix")->store(settings.mix);
    processor.prepareToPlay(sampleRate, settings.preparedBlock);
}

// In place, in host blocks of hostBlock samples from `from` on.
void renderBlocks(TavrolaAudioProcessor& processor, juce::AudioBuffer<float>& signal, int from, int length,
                  int hostBlock)
{
    juce::MidiBuffer midi;
    for (int offset = from; offset < from + length; offset += hostBlock)
    {
        juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), 2, offset,
                                       std::min(hostBlock, from + length - offset));
        processor.processBlock(block, midi);
    }
}

// Through a fresh processor.
juce::AudioBuffer<float> render(juce::AudioBuffer<float> signal, const Settings& settings)
{
    TavrolaAudioProcessor processor;
    prepare(processor, settings);
    renderBlocks(processor, signal, 0, signal.getNumSamples(), settings.hostBlock);
    return signal;
}

int countNonFinite(const juce::AudioBuffer<float>& output)
{
    int count = 0;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            count += std::isfinite(output.getSample(ch, i)) ? 0 : 1;
    return count;
}

bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch), sizeof(float) * numSamples) != 0)
            return false;
    return true;
}

// The largest difference in level, in dB, between the output and a clean run over 20 ms windows
// from `from` to the end, either channel.
double worstLevelDifferenceDb(const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& clean,
                              int from)
{
    constexpr int window = 960;
    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int start = from; start + window <= numSamples; start += window)
        {
            const double level = output.getRMSLevel(ch, start, window);
            const double cleanLevel = clean.getRMSLevel(ch, start, window);
            worst = std::max(worst, std::abs(20.0 * std::log10((level + 1.0e-12) / cleanLevel)));
        }
    return worst;
}

using BurstCase = std::tuple<Burst, bool, Position, bool>; // burst, both channels, position, on

std::string caseName(const ::testing::TestParamInfo<BurstCase>& info)
{
    const auto& [burst, bothChannels, position, on] = info.param;
    return std::string(burstName(burst)) + (bothChannels ? "_Both_" : "_Left_") + position.name
           + (on ? "_On" : "_Off");
}

class BadAudioBurst : public ::testing::TestWithParam<BurstCase>
{
};
} // namespace

// In mode 1 at a 50 % mix, in blocks of 512 samples.
TEST_P(BadAudioBurst, NeverComesOutAndTheSoundReturns)
{
    const auto [burst, bothChannels, position, on] = GetParam();
    Settings settings;
    settings.on = on;
    const auto output = render(withBurst(burst, bothChannels, position.start), settings);
    ASSERT_EQ(countNonFinite(output), 0);

    if (burst == Burst::nan || burst == Burst::infinity)
    {
        // Heard as silence, and nothing else changes: the other channel, the samples around the
        // burst and everything after it are those of a run with zeros in its place.
        const auto silenced = render(withBurst(burst, bothChannels, position.start, true), settings);
        EXPECT_TRUE(identical(output, silenced));
        return;
    }
    // A finite burst the voice takes in whole leaves the compressor's envelope near 1e20, to fall
    // back at its 60 ms release for a few seconds; meanwhile its gain holds its x0.25 floor, so
    // only the wet half of the mix is quieter.
    const double toleranceDb = burst == Burst::huge ? 6.0 : 3.0;
    const int soundBack = position.start + burstLength + static_cast<int>(0.1 * sampleRate);
    EXPECT_LT(worstLevelDifferenceDb(output, render(sinesAndNoise(), settings), soundBack), toleranceDb);
}

INSTANTIATE_TEST_SUITE_P(Bursts, BadAudioBurst,
                         ::testing::Combine(::testing::Values(Burst::nan, Burst::infinity, Burst::overflow,
                                                              Burst::huge, Burst::denormal),
                                            ::testing::Bool(),
                                            ::testing::Values(insideABlock, startingABlock, endingABlock),
                                            ::testing::Bool()),
                         caseName);

class BadAudioSettings : public ::testing::TestWithParam<Settings>
{
};

// A NaN burst and then one that overflows, both in both channels, with other modes, mixes and
// block sizes, and host blocks longer than the prepared size (rendered in chunks).
TEST_P(BadAudioSettings, NeverComesOutAndTheSoundReturns)
{
    const auto settings = GetParam();
    auto signal = withBurst(Burst::nan, true, 14000);
    const int overflowStart = 24000;
    addBurst(signal, Burst::overflow, true, overflowStart);
    const auto output = render(signal, settings);
    ASSERT_EQ(countNonFinite(output), 0);
    const int soundBack = overflowStart + burstLength + static_cast<int>(0.1 * sampleRate);
    EXPECT_LT(worstLevelDifferenceDb(output, render(sinesAndNoise(), settings), soundBack), 3.0);
}

INSTANTIATE_TEST_SUITE_P(ModesMixesAndBlocks, BadAudioSettings,
                         ::testing::Values(Settings{1, 1.0f, true, 512, 512}, Settings{2, 100.0f, true, 64, 64},
                                           Settings{3, 33.0f, true, 512, 1100},
                                           Settings{4, 100.0f, true, 4096, 4096}, Settings{2, 50.0f, true, 0, 1},
                                           Settings{4, 1.0f, false, 256, 700}));

// A compressor envelope at infinity holds the compressor's gain at its x0.25 floor while every
// output sample stays finite, so the output alone would never show it, and the wet path would
// stay quieter for good. The engine is put back as reset does at the end of the block: from there
// on the output is, to the bit, that of a twin reset at the same point.
TEST(BadAudio, VoiceStateGoneNonFiniteBehindFiniteOutputIsRestored)
{
    TavrolaAudioProcessor processor, twin;
    prepare(processor, Settings{});
    prepare(twin, Settings{});
    processor.engine.compressorEnvelopes[0].envelope = std::numeric_limits<float>::infinity();

    auto output = sinesAndNoise(), expected = output;
    renderBlocks(processor, output, 0, blockSize, blockSize);
    renderBlocks(twin, expected, 0, blockSize, blockSize);
    twin.releaseResources();
    renderBlocks(processor, output, blockSize, numSamples - blockSize, blockSize);
    renderBlocks(twin, expected, blockSize, numSamples - blockSize, blockSize);

    ASSERT_EQ(countNonFinite(output), 0);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(std::memcmp(output.getReadPointer(ch, blockSize), expected.getReadPointer(ch, blockSize),
                              sizeof(float) * static_cast<size_t>(numSamples - blockSize)),
                  0)
            << "channel " << ch;
}

// The audio callback's hand-over of the raw parameter values to the engine.
#include "processor/TavrolaAudioProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

namespace
{
void setRaw(TavrolaAudioProcessor& processor, const char* id, float value)
{
    processor.parameters.getRawParameterValue(id)->store(value);
}

void runBlock(TavrolaAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}
} // namespace

struct RawCase
{
    float mode, on, mix;
    int modeNumber;
    bool bypassed;
    float mixFraction;
};

class AudioCallbackConversion : public ::testing::TestWithParam<RawCase>
{
};

TEST_P(AudioCallbackConversion, RawValuesReachTheEngine)
{
    const auto c = GetParam();
    TavrolaAudioProcessor processor;
    processor.prepareToPlay(44100.0, 256);
    setRaw(processor, "mode", c.mode);
    setRaw(processor, "on", c.on);
    setRaw(processor, "mix", c.mix);
    auto buffer = makeTestSignal(44100.0, 256);
    runBlock(processor, buffer);

    ChorusEngine expected;
    expected.setMix(c.mixFraction);
    EXPECT_EQ(processor.engine.modeNumber, c.modeNumber);
    EXPECT_EQ(processor.engine.bypassed, c.bypassed);
    EXPECT_EQ(processor.engine.dryGainTarget, expected.dryGainTarget);
    EXPECT_EQ(processor.engine.wetGainTarget, expected.wetGainTarget);
}

// "on" is on only above 0.5; "mode" truncates and then clamps to 1..4; "mix" is multiplied by
// the float 0.01, so 1 arrives as 0.01f and 50 as exactly 0.5.
INSTANTIATE_TEST_SUITE_P(
    RawValues, AudioCallbackConversion,
    ::testing::Values(RawCase{0.0f, 0.5f, 50.0f, 1, true, 0.5f}, RawCase{3.0f, 1.0f, 100.0f, 4, false, 1.0f},
                      RawCase{7.0f, 1.0f, 1.0f, 4, false, 0.01f}, RawCase{-2.0f, 0.0f, 1.0f, 1, true, 0.01f},
                      RawCase{1.9f, 0.50001f, 33.0f, 2, false, 33.0f * 0.01f}));

TEST(AudioCallback, MixOfOnePercentIsTheFloatHundredth)
{
    EXPECT_EQ(1.0f * 0.01f, 0.01f);
    TavrolaAudioProcessor processor;
    setRaw(processor, "mix", 1.0f);
    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    runBlock(processor, buffer);
    EXPECT_EQ(processor.engine.dryGainTarget, 0.9998766f);
    EXPECT_EQ(processor.engine.wetGainTarget, 0.015707318f);
}

// Before prepareToPlay, for a mono buffer and for an empty one, the audio stays as it came; the
// parameters still reach the engine.
TEST(AudioCallback, BuffersItCannotRenderStayAsTheyCame)
{
    TavrolaAudioProcessor unprepared;
    setRaw(unprepared, "mode", 3.0f);
    auto signal = makeTestSignal(44100.0, 128);
    auto buffer = signal;
    runBlock(unprepared, buffer);
    EXPECT_EQ(unprepared.engine.modeNumber, 4);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), signal.getSample(ch, i));

    TavrolaAudioProcessor processor;
    processor.prepareToPlay(44100.0, 128);
    for (float on : {0.0f, 1.0f})
    {
        setRaw(processor, "on", on);
        juce::AudioBuffer<float> mono(1, 128);
        mono.copyFrom(0, 0, signal, 0, 0, 128);
        runBlock(processor, mono);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(mono.getSample(0, i), signal.getSample(0, i));
    }
    const auto phases = processor.engine.lfoPhases;
    juce::AudioBuffer<float> empty(2, 0);
    runBlock(processor, empty);
    EXPECT_EQ(processor.engine.lfoPhases, phases);
}

#if JUCE_INTEL
// The callback flushes denormals for its own length only.
TEST(AudioCallback, RestoresTheCallersFloatingPointMode)
{
    TavrolaAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    const auto before = _mm_getcsr();
    auto buffer = makeTestSignal(48000.0, 64);
    runBlock(processor, buffer);
    EXPECT_EQ(_mm_getcsr(), before);
}
#endif

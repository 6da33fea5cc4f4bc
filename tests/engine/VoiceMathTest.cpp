// The voice's pure functions, and the fast forms the voice uses, against the library's.
#include "engine/LagrangeDelayLine.h"
#include "engine/SampleDelayLine.h"
#include "engine/VoiceMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
std::uint32_t bitsOf(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float floatFromBits(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
} // namespace

TEST(Saturate, ZeroSlopeAndLimits)
{
    EXPECT_EQ(saturate(0.0f), 0.0f);
    EXPECT_NEAR((saturate(1.0e-3f) - saturate(-1.0e-3f)) / 2.0e-3f, 0.99927f, 1.0e-4f);
    EXPECT_NEAR(saturate(100.0f), 2.1622f, 1.0e-4f);
    EXPECT_NEAR(saturate(-100.0f), -2.2822f, 1.0e-4f);
    EXPECT_EQ(saturate(std::numeric_limits<float>::infinity()), saturate(1.0e6f));
    EXPECT_TRUE(std::isnan(saturate(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Saturate, RestingValueIsTheTanhOfTheStoredProduct)
{
    // 0.06f * 0.45f rounds to one ulp below the float 0.027.
    EXPECT_EQ(0.0599999987f * 0.449999988f, 0.0269999988f);
    EXPECT_NE(0.0269999988f, 0.027f);
    volatile float argument = 0.0269999988f; // evaluated by the library, not folded by the compiler
    EXPECT_EQ(saturatorRestingValue, std::tanh(static_cast<float>(argument)));
    EXPECT_EQ(saturate(static_cast<float>(argument) * 0.0f), 0.0f);
}

TEST(CompanderGain, LimitsAndUnityPoint)
{
    EXPECT_EQ(companderGain(0.0f, -0.5f), 4.0f);  // 38.73 unlimited
    EXPECT_EQ(companderGain(0.0f, 1.0f), 0.25f);
    EXPECT_NEAR(companderGain(0.1499f, -0.5f), 1.0f, 1.0e-6f);
    EXPECT_NEAR(companderGain(0.1499f, 1.0f), 1.0f, 1.0e-6f);
    EXPECT_EQ(companderGain(100.0f, -0.5f), 0.25f);
    EXPECT_EQ(companderGain(100.0f, 1.0f), 4.0f);
    EXPECT_EQ(companderGain(std::numeric_limits<float>::infinity(), -0.5f), 0.25f);
    EXPECT_TRUE(std::isnan(companderGain(std::numeric_limits<float>::quiet_NaN(), -0.5f)));
    EXPECT_TRUE(std::isnan(companderGain(std::numeric_limits<float>::quiet_NaN(), 1.0f)));
    // 2:1 in decibels: a level 4 times the reference gets half the gain.
    EXPECT_NEAR(companderGain(0.6f - 1.0e-4f, -0.5f), 0.5f, 1.0e-6f);
}

// Every float level (envelope + floor) / 0.15 whose gain is not limited, and a margin either
// side; beyond it both forms are limited alike, as the gains are monotonic.
TEST(CompanderGain, FastFormsStayWithinOneUlpOfPowf)
{
    std::uint64_t differing = 0;
    for (std::uint32_t u = bitsOf(1.0f / 64.0f); u <= bitsOf(64.0f); ++u)
    {
        const float level = floatFromBits(u);
        const float reference = limitCompanderGain(std::pow(level, -0.5f));
        const float fast = limitCompanderGain(static_cast<float>(1.0 / std::sqrt(static_cast<double>(level))));
        if (bitsOf(fast) != bitsOf(reference))
        {
            ++differing;
            const auto a = bitsOf(fast), b = bitsOf(reference);
            ASSERT_EQ(a > b ? a - b : b - a, 1u) << level;
        }
        ASSERT_EQ(limitCompanderGain(std::pow(level, 1.0f)), limitCompanderGain(level)) << level;
    }
    // powf is not correctly rounded; the double reciprocal square root is closer to exact.
    EXPECT_LT(differing, 100000u);

    for (float envelope : {0.0f, 1.0e-4f, 0.01f, 0.1499f, 0.3f, 2.0f, 1.0e9f,
                           std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ(expanderGain(envelope), companderGain(envelope, 1.0f)) << envelope;
        const auto a = bitsOf(compressorGain(envelope)), b = bitsOf(companderGain(envelope, -0.5f));
        EXPECT_LE(a > b ? a - b : b - a, 1u) << envelope;
    }
    EXPECT_TRUE(std::isnan(compressorGain(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(expanderGain(std::numeric_limits<float>::quiet_NaN())));
}

// The oscillators' phases lie in [0, 2 pi): the fast sine must round to the same float as the
// library's double sine for all of them, including those next to multiples of pi / 2.
// Every form of the oscillators' sines against the library's sine rounded to float: random
// phases over the whole turn, every double around the quarter turns (where the reduction loses
// the most), the ends of the range, and phases outside it, which are simply the library's.
TEST(OscillatorSines, EqualTheLibrarySineRoundedToFloat)
{
    constexpr double twoPi = 6.283185307179586;
    std::vector<double> phases;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> phase(0.0, twoPi);
    for (int i = 0; i < 4000000; ++i)
        phases.push_back(phase(random));
    for (int k = 0; k <= 4; ++k)
    {
        double x = std::max(0.0, std::min(twoPi, k * 1.5707963267948966));
        for (int step = 0; step < 2000 && x > 0.0; ++step)
            x = std::nextafter(x, 0.0);
        for (int step = 0; step < 4000 && x <= twoPi; ++step, x = std::nextafter(x, 10.0))
            phases.push_back(x);
    }
    for (double x : {0.0, 1.5707963267948966, 3.141592653589793, twoPi, std::nextafter(twoPi, 0.0), -1.0, 7.0,
                     1.0e6, std::numeric_limits<double>::quiet_NaN(), std::nextafter(twoPi, 10.0)})
        phases.push_back(x);
    phases.resize((phases.size() + 3) / 4 * 4, 1.0);

    // The fast double is within 4 ulps of the library's wherever it is used: the margin the
    // rounding decision relies on.
    for (double x : phases)
    {
        const double library = std::sin(x);
        if (!(x >= 0.0 && x <= twoPi) || std::fabs(library) <= 1.0e-300)
            continue;
        const double ulp = std::nextafter(std::fabs(library), 2.0) - std::fabs(library);
        ASSERT_LE(std::fabs(oscillator_sines::fastSine(x) - library), 4.0 * ulp) << std::hexfloat << x;
    }

    using Form = void (*)(const double*, float*, std::size_t) noexcept;
    std::vector<std::pair<const char*, Form>> forms{{"chosen", sinesAsFloat}, {"baseline", oscillator_sines::baseline}};
#if TAVROLA_SINES_AVX2
    if (__builtin_cpu_supports("avx2"))
        forms.emplace_back("avx2", oscillator_sines::avx2);
#endif
    for (const auto& [name, form] : forms)
    {
        std::vector<float> sines(phases.size());
        // In stretches, as the voice calls it: a doubtful lane settles its own stretch only.
        for (std::size_t start = 0; start < phases.size(); start += 256)
            form(phases.data() + start, sines.data() + start, std::min<std::size_t>(256, phases.size() - start));
        for (std::size_t i = 0; i < phases.size(); ++i)
            ASSERT_EQ(bitsOf(sines[i]), bitsOf(static_cast<float>(std::sin(phases[i]))))
                << name << " " << std::hexfloat << phases[i];
    }
}

// The wet delay line against JUCE's, one channel at a time and both at once, over modulated,
// clamped, negative and NaN delays that differ between the channels, with many wraps of the ring.
TEST(LagrangeDelayLine, MatchesJuceDelayLineBitForBit)
{
    using JuceLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;
    for (int maxDelay : {0, 3, 100, 3528})
    {
        JuceLine reference(65536);
        LagrangeDelayLine line(65536);
        LagrangeDelayLine stereoLine(65536);
        for (auto* l : {&line, &stereoLine})
        {
            l->prepare({176400.0, 2048, 2});
            l->setMaximumDelayInSamples(maxDelay);
        }
        reference.prepare({176400.0, 2048, 2});
        reference.setMaximumDelayInSamples(maxDelay);
        ASSERT_EQ(line.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

        std::mt19937 random(static_cast<unsigned>(maxDelay));
        std::uniform_real_distribution<float> signal(-1.0f, 1.0f);
        std::uniform_real_distribution<float> jump(-2.0f, static_cast<float>(maxDelay) + 3.0f);
        float delays[2] = {static_cast<float>(maxDelay) * 0.5f, static_cast<float>(maxDelay) * 0.25f};
        for (int i = 0; i < 20000; ++i)
        {
            float requested[2];
            float input[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                // Mostly a slow sweep, sometimes a jump past either end, sometimes "keep the last".
                auto& delay = delays[ch];
                delay = (i % (97 + 10 * ch) == 0) ? jump(random) : delay + 0.013f * static_cast<float>(ch + 1);
                requested[ch] = delay > static_cast<float>(maxDelay) + 2.5f ? -1.0f : delay;
                if (i % (1009 + ch) == 0)
                    requested[ch] = std::numeric_limits<float>::quiet_NaN();
                input[ch] = signal(random);
            }

            float expected[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                reference.pushSample(ch, input[ch]);
                line.pushSample(ch, input[ch]);
                expected[ch] = reference.popSample(ch, requested[ch]);
                ASSERT_EQ(bitsOf(line.popSample(ch, requested[ch])), bitsOf(expected[ch])) << i;
            }
            const Lanes both = stereoLine.pushAndPopStereo(stereoLanes(input[0], input[1]),
                                                           stereoLanes(requested[0], requested[1]));
            ASSERT_EQ(bitsOf(both[0]), bitsOf(expected[0])) << i;
            ASSERT_EQ(bitsOf(both[1]), bitsOf(expected[1])) << i;
            ASSERT_EQ(line.getDelay(), reference.getDelay());
            ASSERT_EQ(stereoLine.getDelay(), reference.getDelay());
        }
        reference.reset();
        line.reset();
        reference.pushSample(0, 1.0f);
        line.pushSample(0, 1.0f);
        EXPECT_EQ(line.popSample(0, 1.5f), reference.popSample(0, 1.5f));
    }
}

// The dry path's delay line against JUCE's, with whole, fractional, clamped, negative and NaN
// delays on both channels.
TEST(SampleDelayLine, MatchesJuceDelayLineBitForBit)
{
    using JuceLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;
    for (int maxDelay : {0, 1, 65, 300})
    {
        JuceLine reference(4096);
        SampleDelayLine line(4096);
        reference.prepare({48000.0, 512, 2});
        line.prepare({48000.0, 512, 2});
        reference.setMaximumDelayInSamples(maxDelay);
        line.setMaximumDelayInSamples(maxDelay);
        ASSERT_EQ(line.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

        std::mt19937 random(static_cast<unsigned>(maxDelay));
        std::uniform_real_distribution<float> signal(-1.0f, 1.0f);
        std::uniform_real_distribution<float> delays(-2.0f, static_cast<float>(maxDelay) + 3.0f);
        float delay = static_cast<float>(maxDelay);
        for (int i = 0; i < 5000; ++i)
        {
            if (i % 113 == 0)
                delay = delays(random);
            if (i % 331 == 0)
                delay = std::round(delay);
            const float requested = i % 1009 == 0 ? std::numeric_limits<float>::quiet_NaN() : delay;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = signal(random);
                reference.pushSample(ch, x);
                line.pushSample(ch, x);
                const float expected = reference.popSample(ch, requested);
                ASSERT_EQ(bitsOf(line.popSample(ch, requested)), bitsOf(expected)) << i;
            }
            ASSERT_EQ(line.getDelay(), reference.getDelay());
        }
    }
}

// The voice's pure functions, and the fast forms the voice uses, against the library's.
#include "engine/LagrangeDelayLine.h"
#include "engine/VoiceMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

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
TEST(SinAsFloat, EqualsTheLibrarySineRoundedToFloat)
{
    constexpr double twoPi = 6.283185307179586;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> phase(0.0, twoPi);
    int nearMidpoints = 0;
    const auto check = [&](double x) {
        const float expected = static_cast<float>(std::sin(x));
        ASSERT_EQ(bitsOf(sinAsFloat(x)), bitsOf(expected)) << std::hexfloat << x;
        // The fast double itself is within 4 ulps of the library's wherever it is used.
        const double near = voice_math_detail::sinNear(x);
        const double library = std::sin(x);
        if (std::fabs(library) > 1.0e-300)
        {
            const double ulp = std::nextafter(std::fabs(library), 2.0) - std::fabs(library);
            ASSERT_LE(std::fabs(near - library), 4.0 * ulp) << std::hexfloat << x;
        }
        const float rounded = static_cast<float>(near);
        nearMidpoints += bitsOf(rounded) != bitsOf(expected);
    };

    for (int i = 0; i < 4000000; ++i)
        check(phase(random));
    // Every double around the quarter turns, where the reduction loses the most.
    for (int k = 0; k <= 4; ++k)
    {
        double x = std::max(0.0, std::min(twoPi, k * 1.5707963267948966));
        for (int step = 0; step < 2000 && x > 0.0; ++step)
            x = std::nextafter(x, 0.0);
        for (int step = 0; step < 4000 && x <= twoPi; ++step, x = std::nextafter(x, 10.0))
            check(x);
    }
    for (double x : {0.0, 1.5707963267948966, 3.141592653589793, twoPi, std::nextafter(twoPi, 0.0)})
        check(x);
    // Outside the oscillators' range it simply is the library's.
    for (double x : {-1.0, 7.0, 1.0e6, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(bitsOf(sinAsFloat(x)), bitsOf(static_cast<float>(std::sin(x))));
    EXPECT_EQ(nearMidpoints, 0);
}

// The wet delay line against JUCE's, over modulated, clamped, negative and NaN delays, with
// both channels and many wraps of the ring buffer.
TEST(LagrangeDelayLine, MatchesJuceDelayLineBitForBit)
{
    using JuceLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;
    for (int maxDelay : {0, 3, 100, 3528})
    {
        JuceLine reference(65536);
        LagrangeDelayLine line(65536);
        reference.prepare({176400.0, 2048, 2});
        line.prepare({176400.0, 2048, 2});
        reference.setMaximumDelayInSamples(maxDelay);
        line.setMaximumDelayInSamples(maxDelay);
        ASSERT_EQ(line.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

        std::mt19937 random(static_cast<unsigned>(maxDelay));
        std::uniform_real_distribution<float> signal(-1.0f, 1.0f);
        std::uniform_real_distribution<float> jump(-2.0f, static_cast<float>(maxDelay) + 3.0f);
        float delay = static_cast<float>(maxDelay) * 0.5f;
        for (int i = 0; i < 20000; ++i)
        {
            // Mostly a slow sweep, sometimes a jump past either end, sometimes "keep the last".
            delay = (i % 97 == 0) ? jump(random) : delay + 0.013f;
            float requested = delay > static_cast<float>(maxDelay) + 2.5f ? -1.0f : delay;
            if (i % 1009 == 0)
                requested = std::numeric_limits<float>::quiet_NaN();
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
        reference.reset();
        line.reset();
        reference.pushSample(0, 1.0f);
        line.pushSample(0, 1.0f);
        EXPECT_EQ(line.popSample(0, 1.5f), reference.popSample(0, 1.5f));
    }
}

// The voice's pure functions, and the fast forms the voice uses, against the library's.
#include "engine/LagrangeDelayLine.h"
#include "engine/SampleDelayLine.h"
#include "engine/VoiceMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <thread>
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

// Runs check on every float bit pattern in [first, end), spread over the processor's cores, and
// gives the lowest pattern on which it failed, if any.
template <typename Check>
std::optional<std::uint32_t> firstFailure(std::uint64_t first, std::uint64_t end, const Check& check)
{
    const std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::optional<std::uint32_t>> failures(threads);
    std::vector<std::thread> workers;
    for (std::uint64_t t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                const std::uint64_t from = first + (end - first) * t / threads;
                const std::uint64_t to = first + (end - first) * (t + 1) / threads;
                for (std::uint64_t bits = from; bits < to; ++bits)
                    if (!check(static_cast<std::uint32_t>(bits)))
                    {
                        failures[t] = static_cast<std::uint32_t>(bits);
                        return;
                    }
            });
    for (auto& worker : workers)
        worker.join();
    for (const auto& failure : failures)
        if (failure)
            return failure;
    return std::nullopt;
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

// The compressor's power against powf on every level it can be given: every float from +0 to
// +infinity and every NaN, scalar and in each lane of the two-lane form, beside a neighbour that
// is sometimes in doubt itself. The fast forms hold only because this library's powf strays from
// correct rounding nowhere near the margin they leave it, which nothing but a comparison on every
// level can show; a library that strays further fails here. On the same levels, powf raising to
// the power 1 returns its argument, the expander's shortcut.
TEST(CompanderGain, CompressorPowerIsPowfOnEveryLevel)
{
    const auto compressorPowerIsPowf = [](std::uint32_t bits)
    {
        const float level = floatFromBits(bits);
        const float neighbour = floatFromBits(bits ^ 1u);
        const std::uint32_t power = bitsOf(std::pow(level, -0.5f));
        const Lanes first = compressorPower(stereoLanes(level, neighbour));
        const Lanes second = compressorPower(stereoLanes(neighbour, level));
        return bitsOf(compressorPower(level)) == power && bitsOf(first[0]) == power &&
               bitsOf(first[2]) == power && bitsOf(second[1]) == power && bitsOf(second[3]) == power;
    };
    const auto powerOfOneIsTheLevel = [](std::uint32_t bits)
    { return bitsOf(std::pow(floatFromBits(bits), opaqueToOptimiser(1.0f))) == bits; };

    const std::uint32_t infinity = bitsOf(std::numeric_limits<float>::infinity());
    const auto level = firstFailure(0, std::uint64_t{infinity} + 1,
                                    [&](std::uint32_t bits)
                                    { return compressorPowerIsPowf(bits) && powerOfOneIsTheLevel(bits); });
    EXPECT_FALSE(level) << "differs from powf at level " << std::hexfloat << floatFromBits(level.value_or(0));
    for (std::uint32_t sign : {0u, 0x80000000u})
    {
        const auto nan =
            firstFailure((sign | infinity) + 1, std::uint64_t{sign | 0x7fffffffu} + 1, compressorPowerIsPowf);
        EXPECT_FALSE(nan) << "differs from powf at the NaN with bits 0x" << std::hex << nan.value_or(0);
    }
}

// The gains the voice takes: the compressor's, scalar and two-lane, is companderGain's with the
// exponent -0.5, and the expander's its power 1, at the limits, the unity point, infinity and NaN
// and on random envelopes from silence to beyond the lower limit.
TEST(CompanderGain, VoiceGainsAreCompanderGains)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> envelopes{0.0f, 1.0e-4f, 0.01f, 0.1499f, 0.3f, 2.0f, 1.0e9f, infinity, nan};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> around(0.0f, 3.0f);
    for (int i = 0; i < 1000000; ++i)
        envelopes.push_back(around(random));

    for (std::size_t i = 0; i < envelopes.size(); ++i)
    {
        // Hidden from the optimiser, which would fold powf on a constant with its own rounding.
        const float envelope = opaqueToOptimiser(envelopes[i]);
        const float other = opaqueToOptimiser(envelopes[(i + 1) % envelopes.size()]);
        const float compressed = companderGain(envelope, -0.5f);
        const float expanded = companderGain(envelope, 1.0f);
        ASSERT_EQ(bitsOf(compressorGain(envelope)), bitsOf(compressed)) << envelope;
        ASSERT_EQ(bitsOf(expanderGain(envelope)), bitsOf(expanded)) << envelope;

        const Lanes both = stereoLanes(envelope, other);
        const Lanes compressedBoth = compressorGain(both);
        const Lanes expandedBoth = expanderGain(both);
        for (int lane : {0, 2})
        {
            ASSERT_EQ(bitsOf(compressedBoth[lane]), bitsOf(compressed)) << envelope;
            ASSERT_EQ(bitsOf(compressedBoth[lane + 1]), bitsOf(companderGain(other, -0.5f))) << other;
            ASSERT_EQ(bitsOf(expandedBoth[lane]), bitsOf(expanded)) << envelope;
        }
    }
    EXPECT_TRUE(std::isnan(compressorGain(nan)));
    EXPECT_TRUE(std::isnan(expanderGain(nan)));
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

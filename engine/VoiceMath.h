#pragma once

#include "Lanes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The pure functions of the chorus voice. Every operation is single precision and the constants
// are written at their stored float values, except the oscillators' sines, which are double, and
// the compressor's power, which passes through double on its way to powf's float.

// Hides a value from the optimiser, so that a library call on it is made at run time. GCC folds
// calls such as tanhf on constants with its own correctly rounded arithmetic, which may differ in
// the last bit from the library the voice runs with; the saturator's resting value must be the
// library's own, or saturate(0) would not be exactly 0.
inline float opaqueToOptimiser(float x) noexcept
{
    asm("" : "+x"(x));
    return x;
}

// tanhf of the saturator's resting argument 0.06f * 0.45f (0.0269999988f), subtracted so that
// saturate(0) is exactly 0. Computed once, when the program is loaded.
inline const float saturatorRestingValue = std::tanh(opaqueToOptimiser(0.0599999987f * 0.449999988f));

// Asymmetric soft clipper: exactly 0 at 0, slope 0.99927 there, limits +2.1622 and -2.2822.
inline float saturate(float x) noexcept
{
    constexpr float bias = 0.0599999987f;
    constexpr float drive = 0.449999988f;
    return (std::tanh(opaqueToOptimiser((x + bias) * drive)) - saturatorRestingValue) / drive;
}

// The compander's level relative to its reference: 1 at an envelope of 0.1499.
inline float companderLevel(float envelope) noexcept
{
    return (envelope + 9.99999975e-05f) / 0.150000006f;
}

// Limits a compander gain to x0.25 .. x4 (-12 .. +12 dB); a NaN gain passes unchanged.
inline float limitCompanderGain(float p) noexcept
{
    if (p < 0.25f)
        return 0.25f;
    if (p > 4.0f)
        return 4.0f;
    return p;
}

// Gain of the compander for any exponent: -0.5 compresses 2:1 in decibels, 1.0 expands 1:2.
inline float companderGain(float envelope, float exponent) noexcept
{
    return limitCompanderGain(std::pow(companderLevel(envelope), exponent));
}

// The compressor's power, std::pow(level, -0.5f), bit for bit for every level >= 0 and every NaN,
// mostly without calling powf. The double reciprocal square root lies within about a double ulp
// (2^-29 float ulp) of the exact value, so rounded to float it is the correctly rounded power.
// The library's powf is not correctly rounded: it gives the other float on 0.06 % of levels, but
// only where the exact value lies within 0.0016 float ulp of a halfway point between two floats.
// Where the double lies within 1/256 ulp of one (2.5 times that distance, 0.8 % of levels), powf
// decides. The test comparing both forms with powf on every level holds this to the library in use.
namespace compressor_power
{
// A double's low word holds the 29 bits of its mantissa below float precision; a halfway point
// between two floats has only the top one of them set. The margin is a power of two, 1/256 float
// ulp, so that adding it brings exactly the values within it of halfway to one pattern of the
// bits above it, and one mask and one equality tell them.
constexpr std::uint32_t belowFloatBits = (1u << 29) - 1;
constexpr std::uint32_t halfway = 1u << 28;
constexpr std::uint32_t doubt = 1u << 21; // 1/256 float ulp, in the 2^-29 ulp of the low bits
constexpr std::uint32_t doubtBits = belowFloatBits & ~(2 * doubt - 1);

// Whether a double is too close to a halfway point for its rounding to settle powf's.
inline bool roundingInDoubt(double value) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return ((static_cast<std::uint32_t>(bits) + doubt) & doubtBits) == halfway;
}
} // namespace compressor_power

inline float compressorPower(float level) noexcept
{
    const double power = 1.0 / std::sqrt(static_cast<double>(level));
    if (compressor_power::roundingInDoubt(power))
        return std::pow(opaqueToOptimiser(level), -0.5f);
    return static_cast<float>(power);
}

// companderGain(envelope, -0.5f), bit for bit.
inline float compressorGain(float envelope) noexcept
{
    return limitCompanderGain(compressorPower(companderLevel(envelope)));
}

// companderGain(envelope, 1.0f): raising to the power 1 returns its argument exactly.
inline float expanderGain(float envelope) noexcept
{
    return limitCompanderGain(companderLevel(envelope));
}

// The voice's gains and saturator for both channels at once, lane by lane the functions above.

inline Lanes limitCompanderGain(Lanes p) noexcept
{
    const Lanes upper = selectLanes(p > 4.0f, splatLanes(4.0f), p);
    return selectLanes(p < 0.25f, splatLanes(0.25f), upper);
}

inline Lanes companderLevel(Lanes envelope) noexcept
{
    return (envelope + 9.99999975e-05f) / 0.150000006f;
}

// The lanes of compressorPower(Lanes) when either is in doubt, each through the scalar form; out
// of line, so that the voice's loop keeps its registers for the common case.
[[gnu::cold, gnu::noinline]] inline Lanes settleDoubtfulPowers(Lanes level) noexcept
{
    return stereoLanes(compressorPower(level[0]), compressorPower(level[1]));
}

inline Lanes compressorPower(Lanes level) noexcept
{
    const DoubleLanes wide = doublesFromLanes(level);
#if defined(__SSE2__)
    const DoubleLanes root = _mm_sqrt_pd(wide); // both lanes at once, each the IEEE square root
#else
    const DoubleLanes root{std::sqrt(wide[0]), std::sqrt(wide[1])};
#endif
    const DoubleLanes power = 1.0 / root;

    // The low words of the two doubles sit in words 0 and 2 (little-endian), where
    // roundingInDoubt looks; the high words are masked to nothing, which is never in doubt. Both
    // lanes are tested at once, and the library is called only when either is in doubt.
    using Words = std::uint32_t __attribute__((vector_size(16)));
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the low word of a double comes first");
    using compressor_power::doubt, compressor_power::doubtBits, compressor_power::halfway;
    const Words lowWords = (reinterpret_cast<Words>(power) + doubt) & Words{doubtBits, 0, doubtBits, 0};
    const LaneMask inDoubt = lowWords == halfway;
#if defined(__SSE2__)
    const bool eitherInDoubt = _mm_movemask_ps(reinterpret_cast<__m128>(inDoubt)) != 0;
#else
    const bool eitherInDoubt = (inDoubt[0] | inDoubt[2]) != 0;
#endif
    if (__builtin_expect(eitherInDoubt, 0))
        return settleDoubtfulPowers(level);
    return lanesFromDoubles(power);
}

inline Lanes compressorGain(Lanes envelope) noexcept
{
    return limitCompanderGain(compressorPower(companderLevel(envelope)));
}

inline Lanes expanderGain(Lanes envelope) noexcept
{
    return limitCompanderGain(companderLevel(envelope));
}

inline Lanes saturate(Lanes x) noexcept
{
    constexpr float bias = 0.0599999987f;
    constexpr float drive = 0.449999988f;
    const Lanes t = (x + bias) * drive;
    const Lanes th = stereoLanes(std::tanh(t[0]), std::tanh(t[1]));
    return (th - saturatorRestingValue) / drive;
}

// float(std::sin(phase)) of each of n oscillator phases (n a multiple of 4), bit for bit, with
// the widest vectors the processor offers.
void sinesAsFloat(const double* phases, float* sines, std::size_t n) noexcept;

#if defined(__x86_64__) && defined(__GNUC__)
#define TAVROLA_SINES_AVX2 1
#else
#define TAVROLA_SINES_AVX2 0
#endif

// The forms sinesAsFloat chooses between, and the fast double sine they start from (within a
// few ulps of std::sin over [0, 2 pi]), open to tests.
namespace oscillator_sines
{
void baseline(const double* phases, float* sines, std::size_t n) noexcept;
#if TAVROLA_SINES_AVX2
void avx2(const double* phases, float* sines, std::size_t n) noexcept;
#endif
double fastSine(double phase) noexcept;
} // namespace oscillator_sines

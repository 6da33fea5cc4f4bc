#pragma once

#include "Lanes.h"

#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The pure functions of the chorus voice. Every operation is single precision and the constants
// are written at their stored float values, except the oscillators' sines, which are double.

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

// companderGain(envelope, -0.5f) with the power taken as a double reciprocal square root,
// rounded once to float: never more than one float ulp from powf, and closer to the exact value.
inline float compressorGain(float envelope) noexcept
{
    const double level = companderLevel(envelope);
    return limitCompanderGain(static_cast<float>(1.0 / std::sqrt(level)));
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

inline Lanes compressorGain(Lanes envelope) noexcept
{
    const DoubleLanes level = doublesFromLanes(companderLevel(envelope));
#if defined(__SSE2__)
    const DoubleLanes root = _mm_sqrt_pd(level); // both lanes at once, each the IEEE square root
#else
    const DoubleLanes root{std::sqrt(level[0]), std::sqrt(level[1])};
#endif
    return limitCompanderGain(lanesFromDoubles(1.0 / root));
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

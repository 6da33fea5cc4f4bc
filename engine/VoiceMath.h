#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace voice_math_detail
{
// sin of a phase in [0, 2 pi] to within a few double ulps: reduction by pi/2 in three parts
// (the first two of 33 bits, so that k times them is exact for k <= 4), then the classic minimax
// polynomials for sin and cos on [-pi/4, pi/4].
inline double sinNear(double x) noexcept
{
    constexpr double twoOverPi = 6.36619772367581382433e-01;
    constexpr double pio2Part1 = 1.57079632673412561417e+00;
    constexpr double pio2Part2 = 6.07710050630396597660e-11;
    constexpr double pio2Part3 = 2.02226624879595063154e-21;

    const int k = static_cast<int>(x * twoOverPi + 0.5);
    const double kd = k;
    const double r = ((x - kd * pio2Part1) - kd * pio2Part2) - kd * pio2Part3;
    const double z = r * r;

    if ((k & 1) == 0)
    {
        const double v = z * r;
        const double p = 8.33333333332248946124e-03
                         + z * (-1.98412698298579493134e-04
                                + z * (2.75573137070700676789e-06
                                       + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
        const double s = r + v * (-1.66666666666666324348e-01 + z * p);
        return (k & 2) == 0 ? s : -s;
    }

    const double p = z
                     * (4.16666666666666019037e-02
                        + z * (-1.38888888888741095749e-03
                               + z * (2.48015872894767294178e-05
                                      + z * (-2.75573143513906633035e-07
                                             + z * (2.08757232129817482790e-09
                                                    + z * -1.13596475577881948265e-11)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    const double c = w + (((1.0 - w) - hz) + z * p);
    return (k & 2) == 0 ? c : -c;
}
} // namespace voice_math_detail

// float(std::sin(phase)), bit for bit, for the oscillators' phases. The double sine is only
// needed to the precision of its rounding to float, so a fast evaluation decides it, unless its
// value lies so close to the midpoint between two floats (or is so small) that the few ulps by
// which it may differ from the library's could round the other way: then the library decides.
inline float sinAsFloat(double phase) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    if (!(phase >= 0.0 && phase <= twoPi))
        return static_cast<float>(std::sin(phase));

    const double s = voice_math_detail::sinNear(phase);
    std::uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    // The 29 mantissa bits a float drops; a midpoint between two floats is 1 followed by zeros.
    constexpr std::uint64_t droppedMask = (std::uint64_t{1} << 29) - 1;
    constexpr std::int64_t midpoint = std::int64_t{1} << 28;
    constexpr std::int64_t margin = 64; // double ulps, far above either function's error
    const auto distance = static_cast<std::int64_t>(bits & droppedMask) - midpoint;
    if (distance > -margin && distance < margin)
        return static_cast<float>(std::sin(phase));
    if (std::fabs(s) < 1.0e-30)
        return static_cast<float>(std::sin(phase));
    return static_cast<float>(s);
}

#pragma once

#include <cmath>

// The two pure functions of the chorus voice. Every operation is single precision and the
// constants are written at their stored float values.

// Asymmetric soft clipper: exactly 0 at 0, slope 0.99927 there, limits +2.1622 and -2.2822.
inline float saturate(float x) noexcept
{
    constexpr float bias = 0.0599999987f;
    constexpr float drive = 0.449999988f;
    // tanh of the resting argument 0.06f * 0.45f (0.0269999988f), subtracted so that 0 maps to 0.
    static const float restingValue = std::tanh(bias * drive);
    return (std::tanh((x + bias) * drive) - restingValue) / drive;
}

// Gain of the compander: 1 at an envelope of 0.1499, limited to x0.25 .. x4 (-12 .. +12 dB).
// Exponent -0.5 compresses 2:1 in decibels, 1.0 expands 1:2. A NaN gain passes unchanged.
inline float companderGain(float envelope, float exponent) noexcept
{
    const float p = std::pow((envelope + 9.99999975e-05f) / 0.150000006f, exponent);
    if (p < 0.25f)
        return 0.25f;
    if (p > 4.0f)
        return 4.0f;
    return p;
}

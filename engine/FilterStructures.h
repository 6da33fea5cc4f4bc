#pragma once

#include <cmath>

// Per-sample arithmetic is single precision; coefficients are computed in double once per
// preparation and rounded to float when stored, so that every rate gives the same floats.

struct OnePoleLowpass
{
    float coef = 1.0f; // in (0, 1]; 1 passes the input straight through
    float state = 0.0f;

    float process(float input) noexcept
    {
        state = (input - state) * coef + state;
        return state;
    }

    void setCutoff(double cutoffHz, double sampleRate)
    {
        coef = static_cast<float>(1.0 - std::exp(-6.283185307179586 * cutoffHz / sampleRate));
    }
};

struct EnvelopeFollower
{
    float envelope = 0.0f;
    float attackCoef = 0.0f;  // the pole itself, not 1 - pole
    float releaseCoef = 0.0f;

    float process(float input) noexcept
    {
        const float a = std::fabs(input);
        // Equality (and a NaN input) takes the release pole.
        const float c = a > envelope ? attackCoef : releaseCoef;
        envelope = c * envelope + (1.0f - c) * a;
        return envelope;
    }

    void setTimes(double attackSeconds, double releaseSeconds, double sampleRate)
    {
        attackCoef = static_cast<float>(std::exp(-1.0 / (attackSeconds * sampleRate)));
        releaseCoef = static_cast<float>(std::exp(-1.0 / (releaseSeconds * sampleRate)));
    }
};

struct DcBlocker
{
    float x1 = 0.0f;
    float y1 = 0.0f;

    float process(float u) noexcept
    {
        // Fixed pole 0.999 (stored as 0.99900001f): a cut-off near 28 Hz at 176.4 kHz.
        const float y = (u - x1) + 0.99900001f * y1;
        x1 = u;
        y1 = y;
        return y;
    }
};

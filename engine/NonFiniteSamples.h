#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// A NaN or an infinity is the only float whose exponent bits are all set, so adding one to the
// exponent field carries into the sign bit for those alone. The test is integer arithmetic ORed
// over the samples, which the compiler vectorises; a float comparison reduced over a loop would
// have to run in order, one sample after another.
inline bool containsNonFinite(const float* samples, int numSamples) noexcept
{
    std::uint32_t carries = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        carries |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return (carries & 0x80000000u) != 0;
}

// Every NaN and infinity becomes 0; finite samples, denormals included, keep their bits. The scan
// comes first because the samples are almost always all finite, and then nothing is written.
inline void silenceNonFinite(float* samples, int numSamples) noexcept
{
    if (!containsNonFinite(samples, numSamples))
        return;
    for (int i = 0; i < numSamples; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
}

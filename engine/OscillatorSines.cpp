#include "VoiceMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The oscillators' sines, four at a time. The double sine is only needed to the precision of its
// rounding to float, so a fast evaluation decides it wherever that rounding is not in doubt, and
// the library decides the rest. Each lane's arithmetic is the same double operations whatever the
// vector width, so every processor gives the same floats; wider processors only take fewer steps.
namespace
{
using Wide = double __attribute__((vector_size(32)));
using WideBits = std::int64_t __attribute__((vector_size(32)));
using WideUnsigned = std::uint64_t __attribute__((vector_size(32)));
using WideInts = std::int32_t __attribute__((vector_size(16)));
using WideFloats = float __attribute__((vector_size(16)));

constexpr double twoPi = 6.283185307179586;

// The fast sine is within 4 double ulps of the library's; these bounds lie 64 ulps or more
// either side of it, and rounding is monotonic: where both bounds round to the same float, the
// library's value does too.
constexpr double above = 1.0 + 0x1p-46;
constexpr double below = 1.0 - 0x1p-46;

// Wide vectors are passed only between functions inlined into one another, so the warning that
// their calling convention depends on the processor does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// The helpers are inlined into each processor's clone of their caller: a wide vector passed
// between code built for different processors would not agree on where it is held.
#define TAVROLA_INLINE __attribute__((always_inline)) inline

// sin of phases in [0, 2 pi] to within a few double ulps: reduction by pi/2 in three parts (the
// first two of 33 bits, so that k times them is exact for k <= 4), then the classic minimax
// polynomials for sin and cos on [-pi/4, pi/4], both evaluated and the right one kept per lane.
TAVROLA_INLINE Wide sinNear(Wide x) noexcept
{
    const Wide t = x * 6.36619772367581382433e-01 + 0.5;
    const WideInts k = __builtin_convertvector(t, WideInts);
    const Wide kd = __builtin_convertvector(k, Wide);
    const Wide r = ((x - kd * 1.57079632673412561417e+00) - kd * 6.07710050630396597660e-11)
                   - kd * 2.02226624879595063154e-21;
    const Wide z = r * r;

    const Wide v = z * r;
    const Wide ps = 8.33333333332248946124e-03
                    + z * (-1.98412698298579493134e-04
                           + z * (2.75573137070700676789e-06
                                  + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
    const Wide sine = r + v * (-1.66666666666666324348e-01 + z * ps);

    const Wide pc = z
                    * (4.16666666666666019037e-02
                       + z * (-1.38888888888741095749e-03
                              + z * (2.48015872894767294178e-05
                                     + z * (-2.75573143513906633035e-07
                                            + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    const Wide hz = 0.5 * z;
    const Wide w = 1.0 - hz;
    const Wide cosine = w + (((1.0 - w) - hz) + z * pc);

    const auto quadrant = __builtin_convertvector(k, WideUnsigned);
    const auto odd = reinterpret_cast<WideBits>(-(quadrant & 1u));
    const auto negative = reinterpret_cast<WideBits>((quadrant & 2u) << 62);
    const WideBits bits = (odd & reinterpret_cast<WideBits>(cosine)) | (~odd & reinterpret_cast<WideBits>(sine));
    return reinterpret_cast<Wide>(bits ^ negative);
}

TAVROLA_INLINE bool anyLane(WideBits mask) noexcept
{
    std::int64_t lanes[4];
    std::memcpy(lanes, &mask, sizeof lanes);
    return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) != 0;
}

TAVROLA_INLINE bool anyLane(WideInts mask) noexcept
{
    std::int32_t lanes[4];
    std::memcpy(lanes, &mask, sizeof lanes);
    return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) != 0;
}

float librarySineAsFloat(double phase) noexcept
{
    return static_cast<float>(std::sin(phase));
}

// The one-at-a-time form of the decision the vector loop takes, for the rare stretch in which
// some lane was in doubt.
void settleDoubtfulSines(const double* phases, float* sines, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
    {
        const double x = phases[i];
        if (!(x >= 0.0 && x <= twoPi))
        {
            sines[i] = librarySineAsFloat(x);
            continue;
        }
        const double s = sinNear(Wide{x, x, x, x})[0];
        const WideFloats rounded = __builtin_convertvector(Wide{s * above, s * below, s, s}, WideFloats);
        if (rounded[0] < rounded[1] || rounded[0] > rounded[1] || std::fabs(rounded[2]) < 1.0e-30f)
            sines[i] = librarySineAsFloat(x);
        else
            sines[i] = rounded[2];
    }
}

TAVROLA_INLINE void sinesOfPhases(const double* phases, float* sines, std::size_t n) noexcept
{
    WideBits outOfRange{};
    WideInts inDoubt{};
    for (std::size_t i = 0; i < n; i += 4)
    {
        Wide x;
        std::memcpy(&x, phases + i, sizeof x);
        const WideBits inRange = (x >= 0.0) & (x <= twoPi);
        outOfRange |= ~inRange;
        // The fast path never sees a phase outside the oscillators' range (none occurs in use).
        const Wide s = sinNear(reinterpret_cast<Wide>(inRange & reinterpret_cast<WideBits>(x)));

        const WideFloats rounded = __builtin_convertvector(s, WideFloats);
        const WideFloats high = __builtin_convertvector(s * above, WideFloats);
        const WideFloats low = __builtin_convertvector(s * below, WideFloats);
        // The bounds share a sign and are never NaN, so differing bits mean differing floats.
        const WideInts boundsDiffer = reinterpret_cast<WideInts>(high) != reinterpret_cast<WideInts>(low);
        inDoubt |= boundsDiffer | ((rounded < 1.0e-30f) & (rounded > -1.0e-30f));
        std::memcpy(sines + i, &rounded, sizeof rounded);
    }
    if (anyLane(outOfRange) || anyLane(inDoubt))
        settleDoubtfulSines(phases, sines, n);
}

using SinesFunction = void (*)(const double*, float*, std::size_t) noexcept;

// Chosen once, when the program is loaded, so that the audio thread never waits on it.
SinesFunction chooseSinesFunction() noexcept
{
#if TAVROLA_SINES_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return oscillator_sines::avx2;
#endif
    return oscillator_sines::baseline;
}

const SinesFunction chosenSinesFunction = chooseSinesFunction();
} // namespace

namespace oscillator_sines
{
void baseline(const double* phases, float* sines, std::size_t n) noexcept
{
    sinesOfPhases(phases, sines, n);
}

#if TAVROLA_SINES_AVX2
__attribute__((target("avx2"))) void avx2(const double* phases, float* sines, std::size_t n) noexcept
{
    sinesOfPhases(phases, sines, n);
}
#endif

double fastSine(double phase) noexcept
{
    return sinNear(Wide{phase, phase, phase, phase})[0];
}
} // namespace oscillator_sines

void sinesAsFloat(const double* phases, float* sines, std::size_t n) noexcept
{
    chosenSinesFunction(phases, sines, n);
}

#pragma once

#include "FilterStructures.h"
#include "Lanes.h"

// The filters and followers of FilterStructures.h for both channels at once, with the same
// arithmetic in each lane. They are loaded from the engine's per-channel state at the start of
// a chunk and stored back at its end.

struct LaneLowpass
{
    Lanes coef;
    Lanes state;

    LaneLowpass(const OnePoleLowpass& left, const OnePoleLowpass& right) noexcept
        : coef(stereoLanes(left.coef, right.coef)), state(stereoLanes(left.state, right.state))
    {
    }

    Lanes process(Lanes input) noexcept
    {
        state = (input - state) * coef + state;
        return state;
    }

    void store(OnePoleLowpass& left, OnePoleLowpass& right) const noexcept
    {
        left.state = state[0];
        right.state = state[1];
    }
};

struct LaneFollower
{
    Lanes envelope;
    Lanes attackCoef;
    Lanes releaseCoef;

    LaneFollower(const EnvelopeFollower& left, const EnvelopeFollower& right) noexcept
        : envelope(stereoLanes(left.envelope, right.envelope)),
          attackCoef(stereoLanes(left.attackCoef, right.attackCoef)),
          releaseCoef(stereoLanes(left.releaseCoef, right.releaseCoef))
    {
    }

    Lanes process(Lanes input) noexcept
    {
        const Lanes a = absLanes(input);
        // Equality (and a NaN input) takes the release pole.
        const Lanes c = selectLanes(a > envelope, attackCoef, releaseCoef);
        envelope = c * envelope + (1.0f - c) * a;
        return envelope;
    }

    void store(EnvelopeFollower& left, EnvelopeFollower& right) const noexcept
    {
        left.envelope = envelope[0];
        right.envelope = envelope[1];
    }
};

struct LaneDcBlocker
{
    Lanes x1;
    Lanes y1;

    LaneDcBlocker(const DcBlocker& left, const DcBlocker& right) noexcept
        : x1(stereoLanes(left.x1, right.x1)), y1(stereoLanes(left.y1, right.y1))
    {
    }

    Lanes process(Lanes u) noexcept
    {
        const Lanes y = (u - x1) + 0.99900001f * y1;
        x1 = u;
        y1 = y;
        return y;
    }

    void store(DcBlocker& left, DcBlocker& right) const noexcept
    {
        left.x1 = x1[0];
        right.x1 = x1[1];
        left.y1 = y1[0];
        right.y1 = y1[1];
    }
};

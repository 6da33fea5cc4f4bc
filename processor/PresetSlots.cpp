#include "TavrolaAudioProcessor.h"

#include "ParameterWrite.h"
#include "../state/StateIdentifiers.h"
#include "../state/StoredNumbers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double defaultMixPercent = 50.0; // the "mix" parameter's own default

// The stored percentage, or the default when the property holds no number: a restored text that
// is not a number as a whole ("abc", "12abc", "") would otherwise read as 0 or as its leading
// digits, and NaN would pass the range limits and reach the audio thread.
double readMixPercent(const juce::var& stored)
{
    double percent = defaultMixPercent;
    if (stored.isString())
    {
        const auto text = StoredNumbers::withCountableExponent(stored.toString());
        const auto start = text.getCharPointer().findEndOfWhitespace();
        auto end = start;
        percent = juce::CharacterFunctions::readDoubleValue(end);
        if (end == start || !end.findEndOfWhitespace().isEmpty())
            return defaultMixPercent;
    }
    else if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
    {
        percent = static_cast<double>(stored);
    }
    return std::isnan(percent) ? defaultMixPercent : percent;
}
} // namespace

bool TavrolaAudioProcessor::isPresetSlotFilled(int slotNumber)
{
    const juce::ScopedLock lock(stateLock);

    // A query never creates the container or a slot.
    const auto presets = parameters.state.getChildWithName(TavrolaIds::presets);
    if (!presets.isValid())
        return false;

    for (const auto& child : presets)
    {
        if (!child.hasType(TavrolaIds::slot))
            continue;
        if (static_cast<int>(child.getProperty(juce::Identifier("index"), -1)) == slotNumber)
            return static_cast<bool>(child.getProperty(TavrolaIds::filled, false));
    }
    return false;
}

void TavrolaAudioProcessor::storePresetSlot(int slotNumber)
{
    {
        const juce::ScopedLock lock(stateLock);
        auto slot = getOrCreatePresetSlot(slotNumber);

        // Each value is read just before its own property is written.
        slot.setProperty(TavrolaIds::mode, static_cast<int>(parameters.getRawParameterValue("mode")->load()),
                         nullptr);
        slot.setProperty(TavrolaIds::on, parameters.getRawParameterValue("on")->load() > 0.5f, nullptr);
        slot.setProperty(TavrolaIds::mix, static_cast<double>(parameters.getRawParameterValue("mix")->load()),
                         nullptr);
        slot.setProperty(TavrolaIds::filled, true, nullptr);
    }
    activePresetSlot = slotNumber;
}

bool TavrolaAudioProcessor::loadPresetSlot(int slotNumber)
{
    int mode = 0;
    bool on = true;
    float mix = 0.0f;
    {
        // The values are read under the lock and written after it is released: the writes reach
        // the host synchronously, and a host thread may be waiting for this lock meanwhile.
        const juce::ScopedLock lock(stateLock);
        if (!isPresetSlotFilled(slotNumber))
            return false;

        // Values are limited to each parameter's range; a missing property loads its default.
        const auto slot = getOrCreatePresetSlot(slotNumber);
        mode = std::clamp(static_cast<int>(slot.getProperty(TavrolaIds::mode, 1)), 0, 3);
        on = static_cast<bool>(slot.getProperty(TavrolaIds::on, true));
        // Limited before the narrowing to float, which is then exact at both ends and never
        // overflows.
        mix = static_cast<float>(
            std::clamp(readMixPercent(slot.getProperty(TavrolaIds::mix, defaultMixPercent)), 1.0, 100.0));
    }

    // The host sees three gestures, in the order mode, on, mix.
    writeInGesture<juce::AudioParameterChoice>(parameters, "mode", mode);
    writeInGesture<juce::AudioParameterBool>(parameters, "on", on);
    writeInGesture<juce::AudioParameterFloat>(parameters, "mix", mix);

    activePresetSlot = slotNumber;
    return true;
}

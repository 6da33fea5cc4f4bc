#include "TavrolaAudioProcessor.h"

#include "StateIdentifiers.h"

#include <algorithm>

namespace
{
template <typename ParameterType, typename Value>
void writeInGesture(juce::AudioProcessorValueTreeState& parameters, const char* id, Value value)
{
    auto* parameter = dynamic_cast<ParameterType*>(parameters.getParameter(id));
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    *parameter = value;
    parameter->endChangeGesture();
}
} // namespace

bool TavrolaAudioProcessor::isPresetSlotFilled(int slotNumber)
{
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
    auto slot = getOrCreatePresetSlot(slotNumber);

    // Each value is read just before its own property is written.
    slot.setProperty(TavrolaIds::mode, static_cast<int>(parameters.getRawParameterValue("mode")->load()), nullptr);
    slot.setProperty(TavrolaIds::on, parameters.getRawParameterValue("on")->load() > 0.5f, nullptr);
    slot.setProperty(TavrolaIds::mix, static_cast<double>(parameters.getRawParameterValue("mix")->load()), nullptr);
    slot.setProperty(TavrolaIds::filled, true, nullptr);

    activePresetSlot = slotNumber;
}

bool TavrolaAudioProcessor::loadPresetSlot(int slotNumber)
{
    if (!isPresetSlotFilled(slotNumber))
        return false;

    const auto slot = getOrCreatePresetSlot(slotNumber);

    // Values are limited to each parameter's range; a missing property loads its default. The
    // host sees three gestures, in the order mode, on, mix.
    const int mode = std::clamp(static_cast<int>(slot.getProperty(TavrolaIds::mode, 1)), 0, 3);
    writeInGesture<juce::AudioParameterChoice>(parameters, "mode", mode);

    const bool on = static_cast<bool>(slot.getProperty(TavrolaIds::on, true));
    writeInGesture<juce::AudioParameterBool>(parameters, "on", on);

    const float mix = std::clamp(static_cast<float>(static_cast<double>(slot.getProperty(TavrolaIds::mix, 50.0))),
                                 1.0f, 100.0f);
    writeInGesture<juce::AudioParameterFloat>(parameters, "mix", mix);

    activePresetSlot = slotNumber;
    return true;
}

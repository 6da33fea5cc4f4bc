/*
 * Declares the three host parameters and keeps the preset part of the saved state tree.
 * getOrCreatePresetsTree finds or appends the presets child of the parameter state, and
 * getOrCreatePresetSlot finds or appends a slot inside it by number. Both take stateLock, which is
 * re-entrant, so the slot lookup can call the container lookup while already holding it.
 */
#include "TavrolaAudioProcessor.h"

#include "../state/StateIdentifiers.h"

juce::AudioProcessorValueTreeState::ParameterLayout TavrolaAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order here is the order the host lists them in.
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{"mode", 1}, "Mode",
                                                            juce::StringArray{"1", "2", "3", "4"}, 1));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"on", 1}, "On", true));
    // The step is 0.01 percent with a linear skew. processBlock scales the raw value by 0.01, so
    // the default 50 reaches the engine as 0.5.
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{"mix", 1}, "Mix", juce::NormalisableRange<float>{1.0f, 100.0f, 0.01f, 1.0f, false},
        50.0f)); // percent wet; there is no fully dry setting
    return layout;
}

juce::ValueTree TavrolaAudioProcessor::getOrCreatePresetsTree()
{
    const juce::ScopedLock lock(stateLock);
    auto& state = parameters.state;
    auto presets = state.getChildWithName(TavrolaIds::presets);
    if (presets.isValid())
        return presets;

    presets = juce::ValueTree(TavrolaIds::presets);
    state.appendChild(presets, nullptr);
    return presets;
}

juce::ValueTree TavrolaAudioProcessor::getOrCreatePresetSlot(int slotNumber)
{
    const juce::ScopedLock lock(stateLock);
    auto presets = getOrCreatePresetsTree();

    // Slots are found by their "index" property, never by position; the first match wins.
    for (auto child : presets)
    {
        if (!child.hasType(TavrolaIds::slot))
            continue;
        // A slot with no index property reads as -1, so it matches only a request for slot -1.
        if (static_cast<int>(child.getProperty(juce::Identifier("index"), -1)) == slotNumber)
            return child;
    }

    // A new slot is appended at the end as unfilled, with no undo manager.
    juce::ValueTree slot(TavrolaIds::slot);
    slot.setProperty(juce::Identifier("index"), slotNumber, nullptr);
    slot.setProperty(TavrolaIds::filled, false, nullptr);
    presets.appendChild(slot, nullptr);
    return slot;
}

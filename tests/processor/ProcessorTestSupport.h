#pragma once

#include "processor/TavrolaAudioProcessor.h"

#include <array>

// Reads and writes the three parameters of an in-process processor in their own units.
namespace ProcessorTestSupport
{
struct Values
{
    int mode;
    bool on;
    float mix;
};

inline void set(TavrolaAudioProcessor& processor, Values values)
{
    auto& parameters = processor.parameters;
    *dynamic_cast<juce::AudioParameterChoice*>(parameters.getParameter("mode")) = values.mode;
    *dynamic_cast<juce::AudioParameterBool*>(parameters.getParameter("on")) = values.on;
    *dynamic_cast<juce::AudioParameterFloat*>(parameters.getParameter("mix")) = values.mix;
}

// The raw values the audio thread reads: choice index, 0 or 1, percent.
inline std::array<float, 3> raw(TavrolaAudioProcessor& processor)
{
    auto& parameters = processor.parameters;
    return {parameters.getRawParameterValue("mode")->load(), parameters.getRawParameterValue("on")->load(),
            parameters.getRawParameterValue("mix")->load()};
}

inline std::array<bool, 4> filledSlots(TavrolaAudioProcessor& processor)
{
    return {processor.isPresetSlotFilled(0), processor.isPresetSlotFilled(1), processor.isPresetSlotFilled(2),
            processor.isPresetSlotFilled(3)};
}
} // namespace ProcessorTestSupport

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every write from the plug-in's own code is one host-visible gesture, so that a host records it
// as automation. The assignment tells the host and the listeners only when the value changes; the
// gesture is sent regardless. A missing parameter, or one of another type, is skipped without a
// gesture. Message thread only.
template <typename ParameterType, typename Value>
void writeInGesture(juce::AudioProcessorValueTreeState& parameters, const char* parameterID, Value value)
{
    auto* parameter = dynamic_cast<ParameterType*>(parameters.getParameter(parameterID));
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    *parameter = value;
    parameter->endChangeGesture();
}

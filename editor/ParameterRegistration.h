#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Keeps one listener registered with a parameter state for as long as this object lives. As a
// member declared after everything its owner's constructor needs, it is destroyed, and the
// registrations removed, also when that constructor fails after registering: no parameter can
// call back into a half-built owner that has already been discarded.
class ParameterRegistration
{
public:
    ParameterRegistration(juce::AudioProcessorValueTreeState& state,
                          juce::AudioProcessorValueTreeState::Listener& listener);
    ~ParameterRegistration();

    void add(const juce::String& parameterID);

    // Removes the registrations in the order they were made; later calls do nothing.
    void removeAll();

private:
    juce::AudioProcessorValueTreeState& state;
    juce::AudioProcessorValueTreeState::Listener& listener;
    juce::StringArray parameterIDs;

    JUCE_DECLARE_NON_COPYABLE(ParameterRegistration)
};

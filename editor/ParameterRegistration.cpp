#include "ParameterRegistration.h"

ParameterRegistration::ParameterRegistration(juce::AudioProcessorValueTreeState& stateToListenTo,
                                             juce::AudioProcessorValueTreeState::Listener& listenerToRegister)
    : state(stateToListenTo), listener(listenerToRegister)
{
}

ParameterRegistration::~ParameterRegistration()
{
    removeAll();
}

void ParameterRegistration::add(const juce::String& parameterID)
{
    // Remembered before registering: if remembering failed after the registration, nothing would
    // remove it. Removing an ID that never got registered is harmless.
    parameterIDs.add(parameterID);
    state.addParameterListener(parameterID, &listener);
}

void ParameterRegistration::removeAll()
{
    for (const auto& parameterID : parameterIDs)
        state.removeParameterListener(parameterID, &listener);
    parameterIDs.clear();
}

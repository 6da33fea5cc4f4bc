#include "TavrolaAudioProcessor.h"

#include <cmath>

namespace
{
// The parameter state gives each parameter the "value" of the last child of the root, of any
// type, whose "id" names it. A value that reads as NaN would pass through the parameter's range
// limits unchanged and reach the audio thread; without it, the parameter takes its default.
void dropValuesThatAreNotNumbers(juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::Identifier idId("id");
    const juce::Identifier valueId("value");
    for (auto child : state)
    {
        if (parameters.getParameter(child.getProperty(idId).toString()) == nullptr)
            continue;
        if (std::isnan(static_cast<double>(child.getProperty(valueId))))
            child.removeProperty(valueId, nullptr);
    }
}
} // namespace

void TavrolaAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    {
        const juce::ScopedLock lock(stateLock);
        state = parameters.copyState(); // a deep copy; the XML is built from it outside the lock
    }
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void TavrolaAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Anything that is not a well-formed document leaves the state as it was.
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml(*xml);
    dropValuesThatAreNotNumbers(state, parameters);

    // The replacement tells the host and the parameter listeners of every changed value while the
    // lock is held, as the parameter state itself does under its own lock.
    const juce::ScopedLock lock(stateLock);
    parameters.replaceState(state);
}

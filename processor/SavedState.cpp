#include "TavrolaAudioProcessor.h"

void TavrolaAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void TavrolaAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Anything that is not a well-formed document leaves the state as it was.
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;
    parameters.replaceState(juce::ValueTree::fromXml(*xml));
}

#include "TavrolaAudioProcessor.h"

#include "../state/StateDocumentCheck.h"
#include "../state/StateRestore.h"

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
    // Anything that is not a well-formed document, or that JUCE cannot read safely, leaves the
    // state as it was.
    auto state = StateRestore::readTree(data, sizeInBytes);
    if (!state.isValid())
        return;

    // The replacement tells the host and the parameter listeners of every changed value while the
    // lock is held, as the parameter state itself does under its own lock. The values a missing
    // parameter keeps are read under it too, so that they are the ones the replacement sees.
    const juce::ScopedLock lock(stateLock);
    StateRestore::settleParameterValues(state, parameters);
    // A state is taken only if its next save will be taken again: the save writes references for
    // characters the document held raw, and the children the settling added.
    if (!StateDocumentCheck::saveIsTaken(state))
        return;
    parameters.replaceState(state);
}

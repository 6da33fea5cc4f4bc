#pragma once

#include "host/TestHost.h"
#include "tests/state/StateBlobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// The state of a hosted instance as JUCE's hosting saves it: a document that holds each VST3
// object's state in base 64. The component's state is the plug-in's blob followed by the private
// data JUCE's VST3 client appends.
namespace HostedState
{
inline juce::MemoryBlock componentState(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    if (xml != nullptr)
        if (const auto* element = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(element->getAllSubText());
    return component;
}

inline juce::MemoryBlock withComponentState(const juce::MemoryBlock& hostState,
                                            const juce::MemoryBlock& component)
{
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    juce::MemoryBlock result;
    if (xml == nullptr)
        return result;
    if (auto* element = xml->getChildByName("IComponent"))
    {
        element->deleteAllTextElements();
        element->addTextElement(component.toBase64Encoding());
    }
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

// The plug-in's own blob at the start of a component state.
inline juce::MemoryBlock pluginBlob(const juce::MemoryBlock& component)
{
    if (component.getSize() < 9)
        return {};
    return juce::MemoryBlock(component.getData(),
                             std::min<size_t>(component.getSize(), StateBlobs::lengthField(component) + 9u));
}

inline std::unique_ptr<juce::AudioPluginInstance> loadPrepared(TestHost& host)
{
    juce::String error;
    auto instance = host.load(TestHost::builtBundle(), 44100.0, 512, error);
    EXPECT_NE(instance, nullptr) << error;
    if (instance != nullptr)
        instance->prepareToPlay(44100.0, 512);
    return instance;
}
} // namespace HostedState

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The steps of a restore that come before the state is replaced: finding the document in the blob,
// turning it into a tree, and settling the parameters' values in that tree.
namespace StateRestore
{
// The tree of the document in the blob, or an invalid tree when the blob holds none, or one that
// JUCE cannot read safely.
juce::ValueTree readTree(const void* data, int sizeInBytes);

// Settles the parameters' values in the tree about to replace the state, so that it holds all
// three, each as the parameter state will take it. To be called under the lock that the
// replacement is made under.
void settleParameterValues(juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters);
} // namespace StateRestore

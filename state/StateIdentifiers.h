#pragma once

#include <juce_core/juce_core.h>

// Names of the preset tree's nodes and properties, shared read-only by every processor instance
// and the editor for the life of the module. "index" has no constant: it is built from its text
// where it is used.
namespace TavrolaIds
{
extern const juce::Identifier presets;
extern const juce::Identifier slot;
extern const juce::Identifier filled;
extern const juce::Identifier mode;
extern const juce::Identifier on;
extern const juce::Identifier mix;
} // namespace TavrolaIds

#include "StateIdentifiers.h"

// Defined together in one translation unit so they are created in this order at module load.
namespace TavrolaIds
{
const juce::Identifier presets{"presets"};
const juce::Identifier slot{"slot"};
const juce::Identifier filled{"filled"};
const juce::Identifier mode{"mode"};
const juce::Identifier on{"on"};
const juce::Identifier mix{"mix"};
} // namespace TavrolaIds

#include "TavrolaAudioProcessorEditor.h"

#include <cmath>

void TavrolaAudioProcessorEditor::timerCallback()
{
    // The target is read afresh on every tick, so switching during an animation reverses it from
    // where it is. A raw value of exactly 0.5, or a NaN, counts as off.
    const float target = processorRef.parameters.getRawParameterValue("on")->load() > 0.5f ? 1.0f : 0.0f;

    if (std::abs(onDisplayLevel - target) > 0.001f)
    {
        // Each tick closes 35 % of the remaining distance: 17 ticks from one end to within 0.001
        // of the other.
        onDisplayLevel += (target - onDisplayLevel) * 0.35f;
        repaint(treadleBounds.expanded(6));
        repaint(ledBounds.expanded(4));
    }
    else if (!juce::exactlyEqual(onDisplayLevel, target))
    {
        // The last jump cannot carry the level across 0.5, where the lamp switches, so only the
        // treadle needs drawing again.
        onDisplayLevel = target;
        repaint(treadleBounds.expanded(6));
    }
}

void TavrolaAudioProcessorEditor::parameterChanged(const juce::String&, float)
{
    // Any thread may call this, the audio thread included: it only posts a repaint for the
    // message thread, guarded by a safe pointer so that a request arriving after the editor has
    // closed does nothing.
    juce::MessageManager::callAsync([editor = SafePointer<TavrolaAudioProcessorEditor>(this)] {
        if (editor != nullptr)
            editor->repaint();
    });
}

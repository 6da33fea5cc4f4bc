#include "TavrolaAudioProcessorEditor.h"

#include "../processor/ParameterWrite.h"

#include <algorithm>
#include <cstdlib>

void TavrolaAudioProcessorEditor::mouseDown(const juce::MouseEvent& event)
{
    // The button and the modifier keys do not matter. Only the first area that holds the point
    // acts. Parameter changes are repainted by the parameter listener; what is not a parameter
    // (WRITE, the slots) is repainted here.
    const auto position = event.getPosition();

    if (mixKnobBounds.contains(position))
    {
        draggingMix = true;
        dragStartMix = getMixValue();
        dragStartY = position.y;
        return;
    }
    if (treadleBounds.contains(position))
    {
        toggleOn();
        return;
    }
    if (modeKeysBounds.contains(position))
    {
        selectModeAt(position.x);
        return;
    }
    if (writeBounds.contains(position))
    {
        writeArmed = !writeArmed;
        repaint();
        return;
    }

    for (int slot = 0; slot < 4; ++slot)
    {
        if (!presetCellBounds(slot).contains(position))
            continue;

        if (writeArmed)
        {
            processorRef.storePresetSlot(slot);
            writeArmed = false;
        }
        else if (processorRef.isPresetSlotFilled(slot))
        {
            processorRef.loadPresetSlot(slot);
        }
        repaint();
        return;
    }
}

void TavrolaAudioProcessorEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (!draggingMix)
        return;

    // Measured from the press, not summed over events: 0.6 percent of mix per pixel, upwards
    // increasing, so the whole range takes 165 pixels.
    setMixFromUi(dragStartMix + static_cast<float>(dragStartY - event.getPosition().y) * 0.6f);
}

void TavrolaAudioProcessorEditor::mouseUp(const juce::MouseEvent&)
{
    draggingMix = false;
}

void TavrolaAudioProcessorEditor::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (mixKnobBounds.contains(event.getPosition()))
        setMixFromUi(50.0f);
}

void TavrolaAudioProcessorEditor::toggleOn()
{
    // The negation is read inside the gesture, from the value as it stands then.
    auto* on = dynamic_cast<juce::AudioParameterBool*>(processorRef.parameters.getParameter("on"));
    if (on == nullptr)
        return;
    on->beginChangeGesture();
    *on = !on->get();
    on->endChangeGesture();
}

void TavrolaAudioProcessorEditor::selectModeAt(int x)
{
    // The key whose centre is nearest; a tie goes to the lower key.
    constexpr int keyCentres[] = {99, 143, 187, 231};
    int nearestKey = 0;
    int nearestDistance = 1 << 30;
    for (int key = 0; key < 4; ++key)
    {
        const int distance = std::abs(x - keyCentres[key]);
        if (distance < nearestDistance)
        {
            nearestDistance = distance;
            nearestKey = key;
        }
    }
    writeInGesture<juce::AudioParameterChoice>(processorRef.parameters, "mode", nearestKey);
}

void TavrolaAudioProcessorEditor::setMixFromUi(float value)
{
    writeInGesture<juce::AudioParameterFloat>(processorRef.parameters, "mix", std::clamp(value, 1.0f, 100.0f));
}

float TavrolaAudioProcessorEditor::getMixValue() const
{
    return processorRef.parameters.getRawParameterValue("mix")->load();
}

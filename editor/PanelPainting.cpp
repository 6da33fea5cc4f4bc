#include "TavrolaAudioProcessorEditor.h"

void TavrolaAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Every image is drawn at half its pixel size. Each parameter is read once, so one paint
    // shows one value of it even while the host changes it.
    const auto stretch = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit);

    g.fillAll(juce::Colour(0xff111111));
    g.drawImage(faceplateImage, {0.0f, 0.0f, 330.0f, 648.0f}, stretch, false);

    // The selected key is drawn 22 units lower, pressed into its slot; an index outside 0 to 3
    // presses none.
    const int selectedKey = static_cast<int>(processorRef.parameters.getRawParameterValue("mode")->load());
    for (int key = 0; key < 4; ++key)
    {
        const float keyY = key == selectedKey ? 101.0f : 79.0f;
        g.drawImage(modeKeyImage, {static_cast<float>(89 + 44 * key), keyY, 20.0f, 24.0f}, stretch, false);
    }

    // The lamp strip holds the dark frame above the lit one, 40 pixels each.
    const int lampFrameY = onDisplayLevel > 0.5f ? 40 : 0;
    g.drawImage(ledStripImage, ledBounds.getX(), ledBounds.getY(), ledBounds.getWidth(), ledBounds.getHeight(), 0,
                lampFrameY, 40, 40, false);

    // The knob image points straight up; mix 1 to 100 turns it from -135 to +135 degrees,
    // clockwise on screen for positive angles.
    if (mixKnobImage.isValid())
    {
        const float mix = processorRef.parameters.getRawParameterValue("mix")->load();
        const float degrees = (mix - 1.0f) * 270.0f / 99.0f - 135.0f;
        const float radians = degrees * 0.017453292f;
        const float scale = static_cast<float>(mixKnobBounds.getWidth()) / static_cast<float>(mixKnobImage.getWidth());
        const auto pivotX = static_cast<float>(mixKnobBounds.getX() + mixKnobBounds.getWidth() / 2);
        const auto pivotY = static_cast<float>(mixKnobBounds.getY() + mixKnobBounds.getHeight() / 2);
        const auto transform = juce::AffineTransform::scale(scale)
                                   .translated(static_cast<float>(mixKnobBounds.getX()),
                                               static_cast<float>(mixKnobBounds.getY()))
                                   .rotated(radians, pivotX, pivotY);
        g.drawImageTransformed(mixKnobImage, transform, false);
    }

    // One 90 x 60 row of letters per cell: an empty cell's letter dimmed, a filled one at full
    // strength, the active filled one lit.
    const int activeSlot = processorRef.activePresetSlot;
    for (int slot = 0; slot < 4; ++slot)
    {
        const bool filled = processorRef.isPresetSlotFilled(slot);
        const bool lit = filled && slot == activeSlot;
        g.setOpacity(filled ? 1.0f : 0.4f);
        const auto cell = presetCellBounds(slot);
        g.drawImage(lit ? presetLettersLitImage : presetLettersImage, cell.getX(), cell.getY(), cell.getWidth(),
                    cell.getHeight(), 0, 60 * slot, 90, 60, false);
    }
    g.setOpacity(1.0f);

    if (writeArmed)
        g.drawImage(writeArmedImage, writeBounds.getX(), writeBounds.getY(), writeBounds.getWidth(),
                    writeBounds.getHeight(), 0, 0, 112, 60, false);

    // Cross-fade: the pressed render over the raised one, each skipped once it would be all but
    // invisible.
    const auto treadleTarget = treadleBounds.toFloat();
    if (onDisplayLevel < 0.999f)
    {
        g.setOpacity(1.0f - onDisplayLevel);
        g.drawImage(treadleOffImage, treadleTarget, stretch, false);
    }
    if (onDisplayLevel > 0.001f)
    {
        g.setOpacity(onDisplayLevel);
        g.drawImage(treadleOnImage, treadleTarget, stretch, false);
    }
    g.setOpacity(1.0f);
}

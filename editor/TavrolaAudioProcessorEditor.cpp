#include "TavrolaAudioProcessorEditor.h"

#include "BinaryData.h"

TavrolaAudioProcessorEditor::TavrolaAudioProcessorEditor(TavrolaAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner),
      processorRef(owner),
      faceplateImage(loadImage(BinaryData::faceplate_png, BinaryData::faceplate_pngSize)),
      treadleOffImage(loadImage(BinaryData::treadleup_png, BinaryData::treadleup_pngSize)),
      treadleOnImage(loadImage(BinaryData::treadledown_png, BinaryData::treadledown_pngSize)),
      modeKeyImage(loadImage(BinaryData::knob_png, BinaryData::knob_pngSize)),
      ledStripImage(loadImage(BinaryData::ledstrip_png, BinaryData::ledstrip_pngSize)),
      mixKnobImage(loadImage(BinaryData::mixknob_png, BinaryData::mixknob_pngSize)),
      presetLettersImage(loadImage(BinaryData::presetletters_png, BinaryData::presetletters_pngSize)),
      presetLettersLitImage(loadImage(BinaryData::presetactive_png, BinaryData::presetactive_pngSize)),
      writeArmedImage(loadImage(BinaryData::writearmed_png, BinaryData::writearmed_pngSize)),
      parameterRegistration(owner.parameters, *this)
{
    // parameterChanged makes safe pointers to this editor on whatever thread changes a parameter,
    // and JUCE creates the weak-reference holder behind them on first use without a lock. Making
    // it here, on the message thread and before any registration, leaves those threads only
    // reading it.
    const SafePointer<juce::Component> weakReferenceHolder(this);

    parameterRegistration.add("mode");
    parameterRegistration.add("on");
    parameterRegistration.add("mix");

    // A NaN compares false and so opens the panel showing off.
    onDisplayLevel = processorRef.parameters.getRawParameterValue("on")->load() > 0.5f ? 1.0f : 0.0f;

    setSize(330, 648);
    startTimer(16); // milliseconds; about 60 animation ticks a second
}

TavrolaAudioProcessorEditor::~TavrolaAudioProcessorEditor()
{
    // Before any member goes: no tick and no parameter callback may reach a dying editor.
    stopTimer();
    parameterRegistration.removeAll();
}

juce::Image TavrolaAudioProcessorEditor::loadImage(const char* data, int sizeInBytes)
{
    return juce::ImageCache::getFromMemory(data, sizeInBytes);
}

juce::Rectangle<int> TavrolaAudioProcessorEditor::presetCellBounds(int slotNumber)
{
    return {72 + 45 * slotNumber, 356, 45, 30};
}

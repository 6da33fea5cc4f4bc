#pragma once

#include "../processor/TavrolaAudioProcessor.h"
#include "ParameterRegistration.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The pedal panel: a fixed 330 x 648 window drawn entirely from the embedded images, worked with
// the mouse, animated by a timer and repainted on every parameter change. All coordinates are
// panel units with the origin at the top left; the artwork is made at twice that resolution.
class TavrolaAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::AudioProcessorValueTreeState::Listener,
                                    private juce::Timer
{
public:
    explicit TavrolaAudioProcessorEditor(TavrolaAudioProcessor& owner);
    ~TavrolaAudioProcessorEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // What JUCE's image cache holds for the embedded bytes; null when they do not decode.
    static juce::Image loadImage(const char* data, int sizeInBytes);

private:
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    void toggleOn();
    void selectModeAt(int x);
    void setMixFromUi(float value);
    float getMixValue() const;

    // Preset cell i (0 to 3): drawn and hit at the same place.
    static juce::Rectangle<int> presetCellBounds(int slotNumber);

    TavrolaAudioProcessor& processorRef;

    juce::Image faceplateImage;
    juce::Image treadleOffImage;
    juce::Image treadleOnImage;
    juce::Image modeKeyImage;
    juce::Image ledStripImage;
    juce::Image mixKnobImage;
    juce::Image presetLettersImage;
    juce::Image presetLettersLitImage;
    juce::Image writeArmedImage;

    const juce::Rectangle<int> ledBounds{155, 32, 20, 20};
    const juce::Rectangle<int> treadleBounds{14, 400, 302, 230};
    const juce::Rectangle<int> modeKeysBounds{80, 56, 176, 64};
    const juce::Rectangle<int> mixKnobBounds{146, 300, 38, 38};
    const juce::Rectangle<int> writeBounds{252, 356, 56, 30};

    bool writeArmed = false;
    bool draggingMix = false;
    float dragStartMix = 50.0f;
    int dragStartY = 0;
    float onDisplayLevel = 0.0f; // 0 shows off, 1 shows on; set from "on" by the constructor

    // Last, so that it is built after everything the registrations may call back into and is
    // destroyed first if the constructor fails after registering.
    ParameterRegistration parameterRegistration;

    friend struct TavrolaAudioProcessorEditorProbe; // the editor tests' view of the fields

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavrolaAudioProcessorEditor)
};

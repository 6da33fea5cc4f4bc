#pragma once

#include "../processor/TavrolaAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Stand-in panel until the pedal artwork is drawn: the fixed-size window only.
class TavrolaAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TavrolaAudioProcessorEditor(TavrolaAudioProcessor& owner);
    ~TavrolaAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;

private:
    TavrolaAudioProcessor& processorRef;
};

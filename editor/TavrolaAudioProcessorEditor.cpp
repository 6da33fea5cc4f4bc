#include "TavrolaAudioProcessorEditor.h"

TavrolaAudioProcessorEditor::TavrolaAudioProcessorEditor(TavrolaAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), processorRef(owner)
{
    setSize(330, 648);
}

TavrolaAudioProcessorEditor::~TavrolaAudioProcessorEditor() = default;

void TavrolaAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff111111));
}

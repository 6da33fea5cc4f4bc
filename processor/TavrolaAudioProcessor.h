#pragma once

#include "../engine/ChorusEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TavrolaAudioProcessor : public juce::AudioProcessor
{
public:
    TavrolaAudioProcessor();
    ~TavrolaAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    juce::ValueTree getOrCreatePresetsTree();
    juce::ValueTree getOrCreatePresetSlot(int slotNumber);

    bool isPresetSlotFilled(int slotNumber);
    void storePresetSlot(int slotNumber);
    bool loadPresetSlot(int slotNumber);

    juce::AudioProcessorValueTreeState parameters;
    ChorusEngine engine;
    int activePresetSlot = -1; // the slot last stored or loaded; -1 for none; never saved

private:
    // Serialises the preset-slot edits (message thread) with the state save and restore (any host
    // thread), which all touch the same tree. Re-entrant, because the slot operations call each
    // other. Taken only outside the parameter state's own lock and never by the audio thread.
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavrolaAudioProcessor)
};

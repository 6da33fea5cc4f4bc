#include "TavrolaAudioProcessor.h"

#include "../editor/TavrolaAudioProcessorEditor.h"

TavrolaAudioProcessor::TavrolaAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, juce::Identifier("Tavrola"), createParameterLayout())
{
    // The saved state carries the preset container with four empty slots from the start, before
    // the host first reads or restores it.
    getOrCreatePresetsTree();
    for (int slotNumber = 0; slotNumber < 4; ++slotNumber)
        getOrCreatePresetSlot(slotNumber);
}

TavrolaAudioProcessor::~TavrolaAudioProcessor() = default;

const juce::String TavrolaAudioProcessor::getName() const
{
    return "Tavrola";
}

void TavrolaAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    engine.prepare({sampleRate, static_cast<juce::uint32>(samplesPerBlock), 2});
    setLatencySamples(engine.latencySamples);
}

void TavrolaAudioProcessor::releaseResources()
{
    // Only the running state is cleared; the oversampler and buffers stay allocated.
    engine.reset();
}

double TavrolaAudioProcessor::getTailLengthSeconds() const
{
    return 0.1;
}

bool TavrolaAudioProcessor::acceptsMidi() const
{
    return false;
}

bool TavrolaAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* TavrolaAudioProcessor::createEditor()
{
    return new TavrolaAudioProcessorEditor(*this);
}

bool TavrolaAudioProcessor::hasEditor() const
{
    return true;
}

int TavrolaAudioProcessor::getNumPrograms()
{
    return 1;
}

int TavrolaAudioProcessor::getCurrentProgram()
{
    return 0;
}

void TavrolaAudioProcessor::setCurrentProgram(int) {}

const juce::String TavrolaAudioProcessor::getProgramName(int)
{
    return {};
}

void TavrolaAudioProcessor::changeProgramName(int, const juce::String&) {}

bool TavrolaAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // Only the first bus of each side counts; a missing bus reads as a disabled set.
    if (layouts.getMainInputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavrolaAudioProcessor();
}

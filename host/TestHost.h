#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The stand-in for a VST3 host: loads a built Tavrola.vst3 through JUCE's own VST3 hosting,
// creates and prepares instances, drives their parameters and runs audio through them.
class TestHost
{
public:
    TestHost();

    // Null on failure, with the reason in error.
    std::unique_ptr<juce::AudioPluginInstance> load(const juce::File& bundle, double sampleRate, int blockSize,
                                                    juce::String& error);

    // The parameter whose name matches, or null. Hosted VST3 parameters carry numeric IDs, so names
    // are what a host shows.
    static juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& instance, const juce::String& name);

    // Sets a parameter from its plain value (the choice index, 0 or 1, or percent) as a host's
    // automation would, with a gesture around it.
    static void setPlainValue(juce::AudioProcessor& instance, const juce::String& name, float plainValue);

    // Runs the input through the instance in blocks of blockSize (the last one shorter) and
    // returns what came out. The instance must have been prepared for at least blockSize.
    static juce::AudioBuffer<float> render(juce::AudioProcessor& instance, const juce::AudioBuffer<float>& input,
                                           int blockSize);

    // The VST3 tail the component reports, in samples.
    static int tailSamples(juce::AudioPluginInstance& instance);

    // The bundle as built next to the host (set at build time), or TAVROLA_VST3 when set.
    static juce::File builtBundle();

private:
    juce::AudioPluginFormatManager formatManager;
};

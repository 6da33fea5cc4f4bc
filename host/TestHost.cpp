/*
 * Wraps JUCE's VST3 hosting so a VST3 bundle can be driven from code. load scans the bundle,
 * creates an instance from the first description it finds and fixes it to stereo in and out. The
 * static helpers then work on any instance: setPlainValue finds a parameter by its display name
 * through findParameter and scales a plain value to the normalised range before writing it, and
 * render pushes a buffer through processBlock block by block. The only state is the format
 * manager, which holds the one VST3 format.
 */
#include "TestHost.h"

#include <cmath>

TestHost::TestHost()
{
    formatManager.addFormat(new juce::VST3PluginFormat());
}

std::unique_ptr<juce::AudioPluginInstance> TestHost::load(const juce::File& bundle, double sampleRate,
                                                          int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat format;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // Only the first description is used, even when the bundle reports several classes.
    auto instance = formatManager.createPluginInstance(*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    // Two input and two output channels, matching the stereo-only layout the processor accepts.
    instance->setPlayConfigDetails(2, 2, sampleRate, blockSize);
    return instance;
}

juce::AudioProcessorParameter* TestHost::findParameter(juce::AudioProcessor& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

void TestHost::setPlainValue(juce::AudioProcessor& instance, const juce::String& name, float plainValue)
{
    auto* parameter = findParameter(instance, name);
    jassert(parameter != nullptr);
    if (parameter == nullptr)
        return;

    // Only Mode and Mix are rescaled. Any other name passes plainValue through unchanged, so On
    // must be given as 0 or 1. For example, Mode 2 becomes 2/3 ≈ 0.667, and Mix 50 becomes 49/99 ≈
    // 0.495.
    float normalised = plainValue;
    if (name == "Mode")
        normalised = plainValue / 3.0f;
    else if (name == "Mix")
        normalised = (plainValue - 1.0f) / 99.0f;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(normalised);
    parameter->endChangeGesture();
}

juce::AudioBuffer<float> TestHost::render(juce::AudioProcessor& instance, const juce::AudioBuffer<float>& input,
                                          int blockSize)
{
    // The output starts as a copy of the input, and every block is then processed in place over
    // it.
    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi;
    const int total = input.getNumSamples();
    for (int offset = 0; offset < total; offset += blockSize)
    {
        const int length = std::min(blockSize, total - offset);
        // The block points into the output's own channel memory and allocates nothing. For
        // example, 1000 samples at a blockSize of 512 give blocks 0–511 and 512–999, the second
        // 488 samples long.
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), output.getNumChannels(), offset, length);
        instance.processBlock(block, midi);
    }
    return output;
}

int TestHost::tailSamples(juce::AudioPluginInstance& instance)
{
    // For example, a 0.1 s tail at 48000 Hz gives 4800 samples.
    return static_cast<int>(std::lround(instance.getTailLengthSeconds() * instance.getSampleRate()));
}

juce::File TestHost::builtBundle()
{
    // The environment variable takes precedence over the build-time path. With neither set, the
    // result is an empty File.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable("TAVROLA_VST3", {});
    if (fromEnvironment.isNotEmpty())
        return juce::File(fromEnvironment);
#ifdef TAVROLA_BUILT_VST3
    return juce::File(TAVROLA_BUILT_VST3);
#else
    return {};
#endif
}

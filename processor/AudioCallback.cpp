#include "TavrolaAudioProcessor.h"

void TavrolaAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The recursive filters and smoothers decay towards zero and would otherwise sink into the
    // slow denormal range; the caller's setting is restored on every way out.
    juce::ScopedNoDenormals noDenormals;

    // One atomic load each, looked up afresh every block; no lock is taken.
    const float rawMode = parameters.getRawParameterValue("mode")->load();
    const float rawOn = parameters.getRawParameterValue("on")->load();
    const float rawMix = parameters.getRawParameterValue("mix")->load();

    const int modeIndex = static_cast<int>(rawMode);
    const bool on = rawOn > 0.5f;
    const float mixFraction = rawMix * 0.01f;

    engine.setMode(modeIndex + 1);
    engine.bypassed = !on;
    engine.setMix(mixFraction);
    engine.process(buffer);
}

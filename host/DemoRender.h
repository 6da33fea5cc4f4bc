#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Renders a generated stereo phrase through the plug-in in each of its four modes and writes one
// WAV file per mode into the folder, printing each path. Returns a process exit code.
int renderDemo(const juce::File& bundle, const juce::File& folder);

// The phrase: a few seconds of plucked chords, 48 kHz stereo, deterministic.
juce::AudioBuffer<float> makeDemoSignal(double sampleRate, int numSamples);

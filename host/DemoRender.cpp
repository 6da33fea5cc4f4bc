/*
 * Builds a deterministic stereo phrase once, then renders it through the plug-in in each of four
 * modes and writes one 24-bit WAV per mode. makeDemoSignal only fills a buffer. renderDemo loads a
 * new instance through TestHost for each mode, prepares it, sets Mode and Mix, renders the whole
 * input in blocks of 512 and releases it before writing the file. Any failure to create the
 * folder, load the plug-in or open a writer prints a message and returns 1 at once.
 */
#include "DemoRender.h"

#include "TestHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

juce::AudioBuffer<float> makeDemoSignal(double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> signal(2, numSamples);
    // Notes are summed in with addSample, so the buffer must start silent.
    signal.clear();

    // Decaying plucked triads, one every half second, slightly different in each ear so the
    // stereo image is easy to hear before and after the effect.
    const double chords[4][3] = {{220.0, 277.18, 329.63}, {196.0, 246.94, 293.66},
                                 {174.61, 220.0, 261.63}, {196.0, 246.94, 311.13}};
    // At 48 kHz this is 24000 samples. Over 4 s that gives eight notes, n = 0..7, and n / 2 plays
    // each chord twice in turn.
    const int noteSpacing = static_cast<int>(sampleRate * 0.5);
    for (int start = 0, n = 0; start < numSamples; start += noteSpacing, ++n)
    {
        const auto& chord = chords[(n / 2) % 4];
        // Each note rings on to the end of the buffer, overlapping the notes after it.
        for (int i = start; i < numSamples; ++i)
        {
            const double t = (i - start) / sampleRate;
            // Decays from 0.18 at the onset to about 0.009 one second later, since exp(-3) ≈ 0.05.
            const double envelope = std::exp(-3.0 * t) * 0.18;
            double left = 0.0, right = 0.0;
            for (int k = 0; k < 3; ++k)
            {
                const double phase = 6.283185307179586 * chord[k] * t;
                const double tone = std::sin(phase) + 0.3 * std::sin(2.0 * phase) + 0.1 * std::sin(3.0 * phase);
                // The left ear softens the top note to 0.7 and the right ear the lowest, which
                // gives the two channels different voicings.
                left += tone * (k == 2 ? 0.7 : 1.0);
                right += tone * (k == 0 ? 0.7 : 1.0);
            }
            signal.addSample(0, i, static_cast<float>(left * envelope));
            signal.addSample(1, i, static_cast<float>(right * envelope));
        }
    }
    return signal;
}

int renderDemo(const juce::File& bundle, const juce::File& folder)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto input = makeDemoSignal(sampleRate, static_cast<int>(sampleRate * 4.0));
    TestHost host;
    juce::WavAudioFormat wav;

    for (int mode = 1; mode <= 4; ++mode)
    {
        juce::String error;
        auto instance = host.load(bundle, sampleRate, blockSize, error);
        if (instance == nullptr)
        {
            std::cerr << "cannot load " << bundle.getFullPathName() << ": " << error << "\n";
            return 1;
        }
        instance->prepareToPlay(sampleRate, blockSize);
        // Modes 1..4 are set as plain values 0..3.
        TestHost::setPlainValue(*instance, "Mode", static_cast<float>(mode - 1));
        TestHost::setPlainValue(*instance, "Mix", 50.0f);
        const auto output = TestHost::render(*instance, input, blockSize);
        instance->releaseResources();

        const auto file = folder.getChildFile("tavrola-mode-" + juce::String(mode) + ".wav");
        // JUCE's FileOutputStream writes at the end of an existing file, so an old render is
        // removed first rather than appended to.
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream(file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer(
            stream != nullptr ? wav.createWriterFor(stream.get(), sampleRate, 2, 24, {}, 0) : nullptr);
        if (writer == nullptr)
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        stream.release(); // the writer owns the stream now
        writer->writeFromAudioSampleBuffer(output, 0, output.getNumSamples());
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}

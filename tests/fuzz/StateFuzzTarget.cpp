// libFuzzer target for the saved-state restore: each input is restored into a new processor with
// moved parameters and filled slots, and the outcome checked as the mutation test checks it. A
// failed check aborts, so that libFuzzer reports it and keeps the input.
//
// Run with "--write-seeds DIR" instead to empty DIR and write the seed corpus into it.
#include "processor/TavrolaAudioProcessor.h"
#include "tests/state/StateRestoreCheck.h"
#include "tests/state/StateSeeds.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
// The folder is emptied first, so that it holds the seeds of this build alone.
void writeSeeds(const char* path)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (!folder.deleteRecursively() || !folder.createDirectory())
    {
        std::fprintf(stderr, "cannot empty %s\n", folder.getFullPathName().toRawUTF8());
        std::exit(1);
    }
    auto seeds = StateSeeds::all();
    for (auto& seed : StateSeeds::large())
        seeds.push_back(std::move(seed));
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const auto file = folder.getChildFile("seed-" + juce::String(static_cast<int>(i)));
        if (!file.replaceWithData(seeds[i].data(), seeds[i].size()))
        {
            std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            std::exit(1);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i + 1 < *argc; ++i)
    {
        if (std::strcmp((*argv)[i], "--write-seeds") == 0)
        {
            {
                const juce::ScopedJuceInitialiser_GUI juce;
                writeSeeds((*argv)[i + 1]);
            }
            std::exit(0);
        }
    }

    // The processor's parameter state needs JUCE's message manager on the thread that runs the
    // inputs, which is this one. JUCE is never shut down: libFuzzer ends the process with exit(),
    // after JUCE's own statics that a shutdown would use may already be gone.
    juce::initialiseJuce_GUI();

    // Each processor's parameter state owns a timer. Without a timer that outlives them, JUCE
    // starts and joins its timer thread once per input, which takes most of the time an input
    // takes.
    struct IdleTimer : juce::Timer
    {
        void timerCallback() override {}
    };
    static const auto* const keepsTheTimerThread = new IdleTimer;
    juce::ignoreUnused(keepsTheTimerThread);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A new processor for each input, so that an input reported as failing fails again on its own.
    TavrolaAudioProcessor processor;
    StateSeeds::fillEverySlot(processor);

    const auto problem = StateRestoreCheck::restoreAndCheck(processor, data, size).problem;
    if (!problem.empty())
    {
        std::fprintf(stderr, "state restore check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

// The preset slots are edited on the message thread while a host saves and restores the state on
// another thread and the audio thread runs: built with ThreadSanitizer, any unguarded access to
// the state tree is reported.
#include "processor/TavrolaAudioProcessor.h"
#include "tests/state/StateBlobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Every slot filled, so that neither a restore of it nor any store can leave a slot empty.
const std::string project = StateBlobs::document(
    R"(<Tavrola><PARAM id="mix" value="40.0"/><PARAM id="mode" value="2.0"/><PARAM id="on" value="1.0"/>)"
    R"(<presets><slot index="0" filled="1" mode="0" on="1" mix="10.0"/>)"
    R"(<slot index="1" filled="1" mode="1" on="0" mix="20.0"/><slot index="2" filled="1" mode="2" on="1" mix="30.0"/>)"
    R"(<slot index="3" filled="1" mode="3" on="0" mix="40.0"/></presets></Tavrola>)");

// A saved state in which each of the four slots appears once, filled and with all of its values
// in order: a copy torn by a concurrent store or restore would break one of these.
bool holdsFourWholeSlots(const juce::MemoryBlock& blob)
{
    const auto xml = juce::parseXML(juce::String(StateBlobs::text(blob)));
    if (xml == nullptr || !xml->hasTagName("Tavrola"))
        return false;
    const auto* presets = xml->getChildByName("presets");
    if (presets == nullptr || presets->getNumChildElements() != 4)
        return false;

    bool seen[4] = {};
    for (const auto* slot : presets->getChildIterator())
    {
        const char* names[] = {"index", "filled", "mode", "on", "mix"};
        if (!slot->hasTagName("slot") || slot->getNumAttributes() != 5)
            return false;
        for (int i = 0; i < 5; ++i)
            if (slot->getAttributeName(i) != names[i])
                return false;
        const int index = slot->getIntAttribute("index", -1);
        if (index < 0 || index > 3 || seen[index] || !slot->getBoolAttribute("filled"))
            return false;
        seen[index] = true;
    }
    return true;
}
} // namespace

TEST(StateConcurrency, SlotEditsSavesRestoresAndAudioDoNotInterleave)
{
    TavrolaAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    const auto projectBlob = StateBlobs::make(project);
    StateBlobs::restore(processor, projectBlob);

    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::atomic<int> tornSaves{0};

    std::thread host([&] {
        juce::MemoryBlock blob;
        for (int round = 0; !stop.load(); ++round)
        {
            processor.getStateInformation(blob);
            ++saves;
            if (!holdsFourWholeSlots(blob))
                ++tornSaves;
            StateBlobs::restore(processor, round % 2 == 0 ? blob : projectBlob);
            // Automation from the same thread, as a host sends it.
            processor.getParameters()[2]->setValueNotifyingHost(static_cast<float>(round % 100) / 100.0f);
        }
    });

    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        while (!stop.load())
        {
            buffer.clear();
            processor.processBlock(buffer, midi);
        }
    });

    // This thread is the message thread: the editor's preset clicks.
    int emptySlotsSeen = 0;
    int failedLoads = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 2500.0;
    for (int i = 0; juce::Time::getMillisecondCounterHiRes() < end; ++i)
    {
        const int slot = i % 4;
        processor.storePresetSlot(slot);
        if (!processor.isPresetSlotFilled((slot + 1) % 4))
            ++emptySlotsSeen;
        if (!processor.loadPresetSlot((slot + 2) % 4))
            ++failedLoads;
        // The parameter state's timer flushes the parameter values into the tree on this thread;
        // copying the state runs the same flush under the same lock.
        if (i % 8 == 0)
            processor.parameters.copyState();
    }
    stop = true;
    host.join();
    audio.join();

    EXPECT_GT(saves.load(), 0);
    EXPECT_EQ(tornSaves.load(), 0);
    EXPECT_EQ(emptySlotsSeen, 0);
    EXPECT_EQ(failedLoads, 0);
    EXPECT_TRUE(holdsFourWholeSlots(StateBlobs::save(processor)));
}

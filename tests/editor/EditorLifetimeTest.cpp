// Building and closing the editor: its size, images, timer, starting state and registrations.
#include "EditorTestSupport.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Probe = TavrolaAudioProcessorEditorProbe;

// Counts every notification it receives, whatever the parameter or value, so a test can tell from
// the count alone whether any registration is still live.
struct CountingListener : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged(const juce::String&, float) override { ++calls; }
    int calls = 0;
};

// Moves each of the three parameters to the far end of its normalized range from where it is:
// above one half goes to 0, and anything else goes to 1, including exactly 0.5. Each call is
// therefore a real change and notifies each live registration once.
void changeAllThree(TavrolaAudioProcessor& processor)
{
    for (const char* id : {"mode", "on", "mix"})
    {
        auto* parameter = processor.parameters.getParameter(id);
        parameter->setValueNotifyingHost(parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    }
}
} // namespace

TEST(EditorLifetime, FixedPanelRunningTimerAndFreshState)
{
    TavrolaAudioProcessor processor;
    TavrolaAudioProcessorEditor editor(processor);

    // The panel has a fixed size of 330 by 648, draws everything itself with no child components,
    // and ticks every 16 milliseconds from the moment it opens.
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 330, 648));
    EXPECT_FALSE(editor.isResizable());
    EXPECT_EQ(editor.getNumChildComponents(), 0);
    EXPECT_TRUE(Probe::timerRunning(editor));
    EXPECT_EQ(Probe::timerInterval(editor), 16);

    EXPECT_FALSE(Probe::writeArmed(editor));
    EXPECT_FALSE(Probe::draggingMix(editor));
    EXPECT_EQ(Probe::dragStartMix(editor), 50.0f);
    EXPECT_EQ(Probe::dragStartY(editor), 0);
}

TEST(EditorLifetime, EachImageIsTheCachedDecodeOfItsOwnResource)
{
    TavrolaAudioProcessor processor;
    TavrolaAudioProcessorEditor editor(processor);

    struct Expected
    {
        const char* data;
        int size;
        int width, height;
    };
    // The raised treadle shows off and the pressed one on; the flat render is not used.
    const Expected expected[] = {{BinaryData::faceplate_png, BinaryData::faceplate_pngSize, 660, 1296},
                                 {BinaryData::treadleup_png, BinaryData::treadleup_pngSize, 604, 460},
                                 {BinaryData::treadledown_png, BinaryData::treadledown_pngSize, 604, 460},
                                 {BinaryData::knob_png, BinaryData::knob_pngSize, 40, 48},
                                 {BinaryData::ledstrip_png, BinaryData::ledstrip_pngSize, 40, 80},
                                 {BinaryData::mixknob_png, BinaryData::mixknob_pngSize, 76, 76},
                                 {BinaryData::presetletters_png, BinaryData::presetletters_pngSize, 90, 240},
                                 {BinaryData::presetactive_png, BinaryData::presetactive_pngSize, 90, 240},
                                 {BinaryData::writearmed_png, BinaryData::writearmed_pngSize, 112, 60}};

    // The images come back in the order of the expected table, so index i of one lines up with
    // entry i of the other.
    const auto images = Probe::images(editor);
    // The flat render is decoded here only so the loop can check that no image the editor holds
    // equals it.
    const auto flat = TavrolaAudioProcessorEditor::loadImage(BinaryData::treadle_png, BinaryData::treadle_pngSize);
    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto& image = *images[i];
        ASSERT_TRUE(image.isValid()) << i;
        EXPECT_EQ(image, TavrolaAudioProcessorEditor::loadImage(expected[i].data, expected[i].size)) << i;
        EXPECT_EQ(image.getWidth(), expected[i].width) << i;
        EXPECT_EQ(image.getHeight(), expected[i].height) << i;
        EXPECT_NE(image, flat) << i;
    }

    // A second editor opened soon after gets the same decoded pixels, not a new decode.
    TavrolaAudioProcessorEditor second(processor);
    EXPECT_EQ(*Probe::images(second)[0], *images[0]);
}

TEST(EditorLifetime, BytesThatDoNotDecodeGiveANullImage)
{
    // sizeof counts the terminating zero byte, so 21 bytes reach the decoder.
    const char notAnImage[] = "not a picture at all";
    EXPECT_FALSE(TavrolaAudioProcessorEditor::loadImage(notAnImage, static_cast<int>(sizeof(notAnImage))).isValid());
}

// The raw "on" value at opening decides whether the panel starts showing on (1) or off (0).
class EditorOpening : public ::testing::TestWithParam<std::pair<float, float>>
{
};

TEST_P(EditorOpening, StartsAtTheLevelOfOnWithNothingToAnimate)
{
    TavrolaAudioProcessor processor;
    // Storing the raw value directly bypasses the parameter's notifications, so only the editor's
    // reading of it at construction can set the starting level.
    processor.parameters.getRawParameterValue("on")->store(GetParam().first);
    TavrolaAudioProcessorEditor editor(processor);
    EXPECT_EQ(Probe::onDisplayLevel(editor), GetParam().second);

    editortest::RepaintLog repaints(editor);
    // One tick right after opening must leave the level where it is and ask for no repaint,
    // because there is nothing to animate.
    Probe::tick(editor);
    EXPECT_EQ(Probe::onDisplayLevel(editor), GetParam().second);
    EXPECT_TRUE(repaints.take().empty());
}

// Only values strictly above one half count as on: exactly 0.5 opens off, the next float above it
// opens on, and NaN opens off.
INSTANTIATE_TEST_SUITE_P(RawOnValues, EditorOpening,
                         ::testing::Values(std::pair{1.0f, 1.0f}, std::pair{0.0f, 0.0f}, std::pair{0.5f, 0.0f},
                                           std::pair{std::nextafter(0.5f, 1.0f), 1.0f},
                                           std::pair{std::numeric_limits<float>::quiet_NaN(), 0.0f}));

TEST(EditorLifetime, ANewEditorForgetsTheArmedStateAndDragOfTheLastOne)
{
    TavrolaAudioProcessor processor;
    {
        TavrolaAudioProcessorEditor editor(processor);
        editor.mouseDown(editortest::mouseAt(editor, 280, 370)); // arms WRITE
        editor.mouseDown(editortest::mouseAt(editor, 165, 319)); // starts a drag, left open
        ASSERT_TRUE(Probe::writeArmed(editor));
        ASSERT_TRUE(Probe::draggingMix(editor));
    }
    TavrolaAudioProcessorEditor editor(processor);
    EXPECT_FALSE(Probe::writeArmed(editor));
    EXPECT_FALSE(Probe::draggingMix(editor));
}

// Closing removes the registrations: a later change must not reach the freed editor (which the
// sanitizer build would report as a use after free).
TEST(EditorLifetime, ParameterChangesAfterClosingDoNotReachTheEditor)
{
    TavrolaAudioProcessor processor;
    auto editor = std::make_unique<TavrolaAudioProcessorEditor>(processor);
    changeAllThree(processor);
    // The first round of changes posts repaint requests while the editor is alive; they are
    // delivered only after it is destroyed.
    editor.reset();
    changeAllThree(processor);
    editortest::pumpMessages(50); // the requests posted while it was open now find it gone
}

TEST(ParameterRegistration, RegistersForEachIdUntilRemovedOrDestroyed)
{
    TavrolaAudioProcessor processor;
    CountingListener listener;
    {
        ParameterRegistration registration(processor.parameters, listener);
        registration.add("mode");
        registration.add("on");
        registration.add("mix");
        changeAllThree(processor);
        // One call per parameter: each of the three registered ids is notified once.
        EXPECT_EQ(listener.calls, 3);

        registration.removeAll();
        changeAllThree(processor);
        // After removeAll the count stays at 3, so no registration is left.
        EXPECT_EQ(listener.calls, 3);

        // This registration is never removed by hand; the unchanged count after the scope ends
        // shows that the destructor removed it.
        registration.add("mix");
    }
    changeAllThree(processor);
    EXPECT_EQ(listener.calls, 3);
}

TEST(ParameterRegistration, AConstructorThatFailsAfterRegisteringLeavesNoListener)
{
    struct Owner
    {
        Owner(juce::AudioProcessorValueTreeState& state, CountingListener& listener) : registration(state, listener)
        {
            registration.add("mode");
            registration.add("on");
            registration.add("mix");
            // The registration member is fully constructed by this point, so C++ runs its
            // destructor when the constructor throws; that destructor is the only thing that can
            // remove the three listeners.
            throw std::bad_alloc(); // as an allocation inside a later step would
        }
        ParameterRegistration registration;
    };

    TavrolaAudioProcessor processor;
    CountingListener listener;
    EXPECT_THROW({ Owner owner(processor.parameters, listener); }, std::bad_alloc);
    changeAllThree(processor);
    // A count of zero shows that none of the three registrations survived the failed construction.
    EXPECT_EQ(listener.calls, 0);
}

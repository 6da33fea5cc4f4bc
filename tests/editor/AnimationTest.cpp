// The on/off animation and the repaint that follows every parameter change.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Probe = TavrolaAudioProcessorEditorProbe;
using editortest::RepaintRequest;

const juce::Rectangle<int> treadleArea{8, 394, 314, 242};
const juce::Rectangle<int> lampArea{151, 28, 28, 28};

std::vector<juce::Rectangle<int>> areasOf(const std::vector<RepaintRequest>& requests)
{
    std::vector<juce::Rectangle<int>> areas;
    for (const auto& request : requests)
        areas.push_back(request.wholeEditor ? juce::Rectangle<int>{0, 0, 330, 648} : request.area);
    return areas;
}

void setPlain(TavrolaAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}
} // namespace

TEST(Animation, EasesInSeventeenTicksThenSnapsThenRests)
{
    for (const bool switchingOn : {true, false})
    {
        TavrolaAudioProcessor processor;
        setPlain(processor, "on", switchingOn ? 0.0f : 1.0f);
        TavrolaAudioProcessorEditor editor(processor);
        Probe::stopTimer(editor); // the test ticks by hand
        editortest::RepaintLog repaints(editor);
        setPlain(processor, "on", switchingOn ? 1.0f : 0.0f);

        const float target = switchingOn ? 1.0f : 0.0f;
        float expected = 1.0f - target;
        for (int tick = 1; tick <= 17; ++tick)
        {
            Probe::tick(editor);
            expected += (target - expected) * 0.35f;
            EXPECT_EQ(Probe::onDisplayLevel(editor), expected) << tick;
            EXPECT_EQ(areasOf(repaints.take()), (std::vector{treadleArea, lampArea})) << tick;
        }
        EXPECT_NEAR(std::abs(target - Probe::onDisplayLevel(editor)), 0.00066f, 0.00001f);

        Probe::tick(editor);
        EXPECT_EQ(Probe::onDisplayLevel(editor), target);
        EXPECT_EQ(areasOf(repaints.take()), (std::vector{treadleArea}));

        Probe::tick(editor);
        EXPECT_EQ(Probe::onDisplayLevel(editor), target);
        EXPECT_TRUE(repaints.take().empty());
    }
}

TEST(Animation, FirstTicksPassHalfOnTheSecondAndAReversalStartsFromWhereItIs)
{
    TavrolaAudioProcessor processor;
    setPlain(processor, "on", 0.0f);
    TavrolaAudioProcessorEditor editor(processor);
    Probe::stopTimer(editor);
    setPlain(processor, "on", 1.0f);

    for (const float level : {0.35f, 0.5775f, 0.725375f})
    {
        Probe::tick(editor);
        EXPECT_FLOAT_EQ(Probe::onDisplayLevel(editor), level);
    }
    setPlain(processor, "on", 0.0f);
    Probe::tick(editor);
    EXPECT_FLOAT_EQ(Probe::onDisplayLevel(editor), 0.725375f * 0.65f);

    // A raw value of exactly one half counts as off.
    Probe::onDisplayLevel(editor) = 1.0f;
    processor.parameters.getRawParameterValue("on")->store(0.5f);
    Probe::tick(editor);
    EXPECT_FLOAT_EQ(Probe::onDisplayLevel(editor), 0.65f);
}

struct ChangeCase
{
    const char* id;
    float plainValue;
    bool fromAnotherThread;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.id << (c.fromAnotherThread ? " from another thread" : " on the message thread");
}

class RepaintOnChange : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(RepaintOnChange, EachChangeGivesOneWholeRepaintOnTheMessageThread)
{
    TavrolaAudioProcessor processor;
    TavrolaAudioProcessorEditor editor(processor);
    editortest::RepaintLog repaints(editor);
    const auto& change = GetParam();

    // Five changes, each to a different value, from the thread the case names.
    const auto changeFiveTimes = [&] {
        for (int i = 0; i < 5; ++i)
            setPlain(processor, change.id, i % 2 == 0 ? change.plainValue : 1.0f);
    };
    if (change.fromAnotherThread)
        std::thread(changeFiveTimes).join();
    else
        changeFiveTimes();

    EXPECT_TRUE(repaints.take().empty()) << "the repaint waits for the message loop";
    editortest::pumpMessages(400); // also long enough for the on/off animation to finish

    int whole = 0;
    for (const auto& request : repaints.take())
    {
        EXPECT_TRUE(request.onMessageThread);
        if (request.wholeEditor)
            ++whole;
        else
            EXPECT_TRUE(request.area == treadleArea || request.area == lampArea) << request.area.toString();
    }
    EXPECT_EQ(whole, 5);
}

INSTANTIATE_TEST_SUITE_P(ModeOnMix, RepaintOnChange,
                         ::testing::Values(ChangeCase{"mode", 3.0f, false}, ChangeCase{"on", 0.0f, false},
                                           ChangeCase{"mix", 80.0f, false}, ChangeCase{"mode", 3.0f, true},
                                           ChangeCase{"on", 0.0f, true}, ChangeCase{"mix", 80.0f, true}));

TEST(Animation, ARepaintPostedForAClosedEditorDoesNothing)
{
    TavrolaAudioProcessor processor;
    auto editor = std::make_unique<TavrolaAudioProcessorEditor>(processor);
    editortest::RepaintLog repaints(*editor);
    std::thread([&] { setPlain(processor, "mix", 10.0f); }).join();
    setPlain(processor, "mode", 0.0f);
    editor.reset();
    editortest::pumpMessages(50); // the sanitizer build reports any touch of the freed editor
    EXPECT_TRUE(repaints.take().empty());
}

// Host threads automate all three parameters while the panel opens and closes on the message
// thread: the first safe pointer to each new editor is made before any thread can ask for one.
TEST(EditorConcurrency, AutomationWhileEditorsOpenAndClose)
{
    TavrolaAudioProcessor processor;
    // A bounded burst per thread: every change posts a message, and an unbounded flood would
    // only measure how fast the queue fills.
    std::atomic<int> threadsRunning{2};
    const auto automate = [&](int seed) {
        juce::Random random(seed);
        for (int i = 0; i < 4000; ++i)
        {
            for (const char* id : {"mode", "on", "mix"})
                processor.parameters.getParameter(id)->setValueNotifyingHost(random.nextFloat());
            std::this_thread::yield();
        }
        --threadsRunning;
    };
    std::thread first(automate, 1), second(automate, 2);

    for (int i = 0; i < 40 || threadsRunning > 0; ++i)
    {
        auto editor = std::make_unique<TavrolaAudioProcessorEditor>(processor);
        editortest::pumpMessages(i % 4 == 0 ? 5 : 1);
    }
    first.join();
    second.join();
    editortest::pumpMessages(50);
}

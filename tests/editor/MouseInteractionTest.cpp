// Presses, drags and double-clicks at the panel's coordinates, and the gestures a host sees.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Probe = TavrolaAudioProcessorEditorProbe;
using editortest::mouseAt;
using Events = std::vector<std::string>;

// Member order matters: the editor is built on the processor, and both logs come after the editor,
// so they are destroyed first and detach before the editor and the processor go.
class MouseFixture
{
protected:
    MouseFixture() { editortest::pumpMessages(0); }

    // Reads the plain value, such as mix 50, not a 0 to 1 one.
    float raw(const char* id) { return processor.parameters.getRawParameterValue(id)->load(); }
    void set(const char* id, float plainValue)
    {
        // The setter takes 0 to 1, so the plain value is converted first; it notifies listeners,
        // so GestureLog records a value event that the tests drain afterwards.
        auto* parameter = processor.parameters.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }
    void press(int x, int y, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
    {
        editor.mouseDown(mouseAt(editor, x, y, modifiers));
        editor.mouseUp(mouseAt(editor, x, y, modifiers));
    }
    // Drains every recorded request but counts only the whole-editor ones; area repaints are
    // dropped.
    int wholeRepaints()
    {
        int count = 0;
        for (const auto& request : repaints.take())
            count += request.wholeEditor ? 1 : 0;
        return count;
    }

    TavrolaAudioProcessor processor;
    TavrolaAudioProcessorEditor editor{processor};
    editortest::GestureLog gestures{processor};
    editortest::RepaintLog repaints{editor};
};

class MouseInteraction : public MouseFixture, public ::testing::Test
{
};

// What a single press does, with WRITE armed beforehand so that every outcome can be told apart.
enum class Outcome
{
    startsDrag,
    togglesOn,
    selectsKey0,
    selectsKey1,
    selectsKey2,
    selectsKey3,
    togglesWrite,
    storesCell0,
    storesCell1,
    storesCell2,
    storesCell3,
    nothing
};

struct HitCase
{
    int x, y;
    Outcome outcome;
};

void PrintTo(const HitCase& c, std::ostream* os)
{
    *os << "(" << c.x << ", " << c.y << ")";
}

class Hits : public MouseFixture, public ::testing::TestWithParam<std::tuple<HitCase, int>>
{
};

// Three sets of button and modifiers; each hit case runs with every set, so the outcome is shown
// not to depend on either.
const juce::ModifierKeys pressModifiers[] = {
    juce::ModifierKeys::leftButtonModifier,
    juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier),
    juce::ModifierKeys(juce::ModifierKeys::middleButtonModifier | juce::ModifierKeys::commandModifier
                       | juce::ModifierKeys::altModifier)};
} // namespace

TEST_P(Hits, EachPressActsOnTheFirstAreaHoldingIt)
{
    // The expectations below rest on the default state: on 1, mode 1, mix 50, no slot filled and
    // activePresetSlot -1.
    const auto [hit, modifierIndex] = GetParam();
    const auto modifiers = pressModifiers[modifierIndex];
    // With WRITE armed, a cell press stores instead of recalling and a WRITE press disarms, so
    // each outcome leaves a trace of its own.
    Probe::writeArmed(editor) = true;
    gestures.take();

    editor.mouseDown(mouseAt(editor, hit.x, hit.y, modifiers));

    const auto outcome = hit.outcome;
    const bool drag = outcome == Outcome::startsDrag;
    EXPECT_EQ(Probe::draggingMix(editor), drag);
    EXPECT_EQ(raw("on"), outcome == Outcome::togglesOn ? 0.0f : 1.0f);
    // The four key outcomes follow one another, so selectsKey2 gives 4 - 2 = 2; startsDrag gives
    // -2 and every outcome after the keys gives 4 or more, and for those mode must stay at 1.
    const int key = static_cast<int>(outcome) - static_cast<int>(Outcome::selectsKey0);
    EXPECT_EQ(raw("mode"), key >= 0 && key < 4 ? static_cast<float>(key) : 1.0f);
    EXPECT_EQ(raw("mix"), 50.0f);

    // The same holds for cells: storesCell1 gives 8 - 7 = 1, togglesWrite gives -1 and nothing
    // gives 4, and any value outside 0 to 3 means no slot is filled.
    const int cell = static_cast<int>(outcome) - static_cast<int>(Outcome::storesCell0);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(processor.isPresetSlotFilled(slot), slot == cell) << slot;
    EXPECT_EQ(processor.activePresetSlot, cell >= 0 && cell < 4 ? cell : -1);

    const bool disarms = outcome == Outcome::togglesWrite || (cell >= 0 && cell < 4);
    EXPECT_EQ(Probe::writeArmed(editor), !disarms);
    EXPECT_EQ(wholeRepaints(), disarms ? 1 : 0) << "only WRITE and the cells repaint by themselves";

    if (drag)
    {
        // A knob press only records where the drag starts: the press y, and the mix of 50 at that
        // moment.
        EXPECT_EQ(Probe::dragStartY(editor), hit.y);
        EXPECT_EQ(Probe::dragStartMix(editor), 50.0f);
        EXPECT_TRUE(gestures.take().empty()) << "a press on the knob writes nothing";
    }
}

// 36 points, each run with all three modifier sets. Key centres lie 44 apart at 99, 143, 187 and
// 231, so x 121 is 22 from both key 0 and key 1 and goes to key 0, while 122 goes to key 1. Cells
// are 45 wide from x 72: 72 to 116, 117 to 161, 162 to 206 and 207 to 251, then WRITE up to 307,
// all on y 356 to 385.
INSTANTIATE_TEST_SUITE_P(
    PanelAreas, Hits,
    ::testing::Combine(
        ::testing::Values(
            // the knob (146, 300, 38, 38): left and top edges inside, right and bottom outside
            HitCase{165, 319, Outcome::startsDrag}, HitCase{146, 300, Outcome::startsDrag},
            HitCase{183, 337, Outcome::startsDrag}, HitCase{184, 300, Outcome::nothing},
            HitCase{146, 338, Outcome::nothing},
            // the treadle (14, 400, 302, 230)
            HitCase{165, 515, Outcome::togglesOn}, HitCase{14, 400, Outcome::togglesOn},
            HitCase{315, 629, Outcome::togglesOn}, HitCase{316, 500, Outcome::nothing},
            HitCase{165, 630, Outcome::nothing}, HitCase{13, 500, Outcome::nothing},
            // the mode keys (80, 56, 176, 64): nearest centre, ties to the lower key
            HitCase{80, 56, Outcome::selectsKey0}, HitCase{121, 60, Outcome::selectsKey0},
            HitCase{122, 60, Outcome::selectsKey1}, HitCase{165, 90, Outcome::selectsKey1},
            HitCase{166, 90, Outcome::selectsKey2}, HitCase{209, 119, Outcome::selectsKey2},
            HitCase{210, 119, Outcome::selectsKey3}, HitCase{255, 119, Outcome::selectsKey3},
            HitCase{79, 60, Outcome::nothing}, HitCase{256, 60, Outcome::nothing},
            HitCase{99, 55, Outcome::nothing}, HitCase{99, 120, Outcome::nothing},
            HitCase{99, 124, Outcome::nothing},
            // the preset row: four cells, then WRITE from x 252
            HitCase{72, 356, Outcome::storesCell0}, HitCase{116, 385, Outcome::storesCell0},
            HitCase{117, 371, Outcome::storesCell1}, HitCase{162, 371, Outcome::storesCell2},
            HitCase{251, 371, Outcome::storesCell3}, HitCase{252, 371, Outcome::togglesWrite},
            HitCase{307, 385, Outcome::togglesWrite}, HitCase{308, 371, Outcome::nothing},
            HitCase{71, 371, Outcome::nothing}, HitCase{100, 355, Outcome::nothing},
            HitCase{100, 386, Outcome::nothing}, HitCase{5, 5, Outcome::nothing}),
        ::testing::Range(0, 3)));

TEST_F(MouseInteraction, TreadleToggleIsOneGesture)
{
    // Each press toggles on inside a single begin, value and end: first 1 to 0, then back to 1.
    press(165, 515);
    EXPECT_EQ(gestures.take(), (Events{"begin on", "value on", "end on"}));
    EXPECT_EQ(raw("on"), 0.0f);
    press(165, 515);
    EXPECT_EQ(gestures.take(), (Events{"begin on", "value on", "end on"}));
    EXPECT_EQ(raw("on"), 1.0f);
}

TEST_F(MouseInteraction, ThePressedModeKeyAgainSendsAGestureWithoutAChange)
{
    press(143, 90); // key 1 is the default mode
    EXPECT_EQ(gestures.take(), (Events{"begin mode", "end mode"}));
    // Pumping lets any queued or timer-driven work run, and still no whole-editor repaint comes
    // from pressing the selected key again.
    editortest::pumpMessages(40);
    EXPECT_EQ(wholeRepaints(), 0);

    // x 231 is key 3's centre.
    press(231, 90);
    EXPECT_EQ(gestures.take(), (Events{"begin mode", "value mode", "end mode"}));
    EXPECT_EQ(raw("mode"), 3.0f);
}

TEST_F(MouseInteraction, DragMeasuresFromThePressAndClampsToTheRange)
{
    editor.mouseDown(mouseAt(editor, 165, 300));
    ASSERT_TRUE(Probe::draggingMix(editor));

    // Each step is measured from the press at y 300 with mix 50, at 0.6 per unit upward. y 290 is
    // 10 up, giving 56, and y 250 gives 80. y 200 gives 110, clamped to 100, and back at 250 it is
    // 80 again. y 400 gives -10, clamped to the lower end of 1.
    const struct
    {
        int y;
        float mix;
    } steps[] = {{290, 56.0f}, {250, 80.0f}, {200, 100.0f}, {250, 80.0f}, {400, 1.0f}};
    for (const auto& step : steps)
    {
        editor.mouseDrag(mouseAt(editor, 20, step.y)); // x does not matter
        EXPECT_NEAR(raw("mix"), step.mix, 1.0e-3f) << step.y;
        // Every drag step is a complete gesture of its own.
        EXPECT_EQ(gestures.take(), (Events{"begin mix", "value mix", "end mix"})) << step.y;
    }

    editor.mouseDrag(mouseAt(editor, 165, 500)); // still clamped at 1: a gesture, no change
    EXPECT_EQ(gestures.take(), (Events{"begin mix", "end mix"}));

    // A release anywhere ends the drag; a later drag without a press writes nothing.
    editor.mouseUp(mouseAt(editor, 600, 600));
    EXPECT_FALSE(Probe::draggingMix(editor));
    editor.mouseDrag(mouseAt(editor, 165, 100));
    editor.mouseUp(mouseAt(editor, 165, 100));
    EXPECT_TRUE(gestures.take().empty()) << "no drag, no write";
    EXPECT_NEAR(raw("mix"), 1.0f, 1.0e-3f);
}

TEST_F(MouseInteraction, DoubleClicksResetTheKnobAndToggleTwiceElsewhere)
{
    set("mix", 20.0f);
    gestures.take();
    // JUCE's order: press, release, second press (which may drag), release, double-click.
    editor.mouseDown(mouseAt(editor, 165, 319));
    editor.mouseUp(mouseAt(editor, 165, 319));
    editor.mouseDown(mouseAt(editor, 165, 319, juce::ModifierKeys::leftButtonModifier, 2));
    // The second press starts a drag from mix 20, and 39 units up adds 23.4 to give 43.4, the
    // first gesture; the double-click then sets 50, the second gesture.
    editor.mouseDrag(mouseAt(editor, 165, 280, juce::ModifierKeys::leftButtonModifier, 2));
    editor.mouseUp(mouseAt(editor, 165, 280, juce::ModifierKeys::leftButtonModifier, 2));
    editor.mouseDoubleClick(mouseAt(editor, 165, 319, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR(raw("mix"), 50.0f, 1.0e-3f);
    EXPECT_EQ(gestures.take(), (Events{"begin mix", "value mix", "end mix", "begin mix", "value mix", "end mix"}));

    // A double-click elsewhere is two presses and nothing more.
    for (const auto& point : {juce::Point<int>{165, 515}, {280, 370}})
    {
        // On the treadle the two presses turn on off and back on, and on WRITE they arm and
        // disarm, so nothing ends up changed.
        editor.mouseDown(mouseAt(editor, point.x, point.y));
        editor.mouseUp(mouseAt(editor, point.x, point.y));
        editor.mouseDown(mouseAt(editor, point.x, point.y, juce::ModifierKeys::leftButtonModifier, 2));
        editor.mouseUp(mouseAt(editor, point.x, point.y, juce::ModifierKeys::leftButtonModifier, 2));
        editor.mouseDoubleClick(mouseAt(editor, point.x, point.y, juce::ModifierKeys::leftButtonModifier, 2));
    }
    EXPECT_EQ(raw("on"), 1.0f);
    EXPECT_FALSE(Probe::writeArmed(editor));
    EXPECT_NEAR(raw("mix"), 50.0f, 1.0e-3f);
}

TEST_F(MouseInteraction, WriteStoresIntoACellAndACellPressRecallsIt)
{
    set("mode", 3.0f);
    set("on", 0.0f);
    set("mix", 75.0f);
    gestures.take();

    press(280, 370);
    EXPECT_TRUE(Probe::writeArmed(editor));
    press(117, 370);
    EXPECT_FALSE(Probe::writeArmed(editor));
    EXPECT_TRUE(processor.isPresetSlotFilled(1));
    EXPECT_EQ(processor.activePresetSlot, 1);
    EXPECT_TRUE(gestures.take().empty()) << "storing writes no parameter";
    // Two whole repaints: one for arming WRITE and one for storing into the cell.
    EXPECT_EQ(wholeRepaints(), 2);

    set("mode", 0.0f);
    set("mix", 10.0f);
    // Cleared by hand, so the recall below has to set it again.
    processor.activePresetSlot = -1;
    gestures.take();

    press(117, 370);
    EXPECT_EQ(raw("mode"), 3.0f);
    EXPECT_EQ(raw("on"), 0.0f);
    EXPECT_NEAR(raw("mix"), 75.0f, 1.0e-3f);
    EXPECT_EQ(processor.activePresetSlot, 1);
    // on is already 0, so its gesture carries no value event.
    EXPECT_EQ(gestures.take(), (Events{"begin mode", "value mode", "end mode", "begin on", "end on", "begin mix",
                                       "value mix", "end mix"}));
    EXPECT_EQ(wholeRepaints(), 1);

    // Recalled again although already active: the gestures come, the values do not change.
    press(117, 370);
    EXPECT_EQ(gestures.take(), (Events{"begin mode", "end mode", "begin on", "end on", "begin mix", "end mix"}));

    // Armed, a filled cell is overwritten without asking.
    set("mix", 33.0f);
    // Arm and store mix 33 into cell 1, then arm and disarm; recalling after mix 90 gives 33,
    // which shows the overwrite took and the disarmed WRITE stored nothing.
    press(280, 370);
    press(117, 370);
    press(280, 370);
    press(280, 370); // armed and disarmed again: no store
    set("mix", 90.0f);
    press(117, 370);
    EXPECT_NEAR(raw("mix"), 33.0f, 1.0e-3f);
}

TEST_F(MouseInteraction, AnEmptyCellOnlyRepaints)
{
    // x 207 is the first column of cell 3; with WRITE unarmed, a press on an empty cell fills
    // nothing, activates nothing and writes no parameter.
    press(207, 370);
    EXPECT_FALSE(processor.isPresetSlotFilled(3));
    EXPECT_EQ(processor.activePresetSlot, -1);
    EXPECT_TRUE(gestures.take().empty());
    EXPECT_EQ(wholeRepaints(), 1);
}

// The panel painted off screen with synthetic images of known colours, so that the probes tell
// the states apart whatever the artwork looks like.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Probe = TavrolaAudioProcessorEditorProbe;
using editortest::framedImage;
using editortest::solidImage;

// Each image gets its own colour, so a probed pixel shows which image, and which frame of it,
// covers that spot.
const juce::Colour faceplateColour{0xff204060};
const juce::Colour keyColour{0xffffff00};
const juce::Colour lampDark{0xff400000};
const juce::Colour lampLit{0xffff4040};
const juce::Colour knobBody{0xff303030};
const juce::Colour knobPointer{0xffffffff};
// One colour per frame, so the colour found in a cell shows which frame the editor drew there.
const juce::Colour letters[] = {juce::Colour(0xffffffff), juce::Colour(0xffffff80), juce::Colour(0xffff80ff),
                                juce::Colour(0xff80ffff)};
const juce::Colour litLetters[] = {juce::Colour(0xff00ff00), juce::Colour(0xff00c000), juce::Colour(0xff008000),
                                   juce::Colour(0xff004000)};
const juce::Colour writeColour{0xffff00ff};
const juce::Colour treadleOff{0xffff0000};
const juce::Colour treadleOn{0xff0000ff};

// A dark knob with a 6-pixel pointer from near its top edge towards the centre, pointing up.
juce::Image syntheticKnob()
{
    // At 76 by 76 the knob is twice its 38-unit area, the same scale as the 660 by 1296 faceplate
    // over the 330 by 648 panel; the pointer fills columns 35 to 40 and rows 4 to 33.
    auto image = solidImage(76, 76, knobBody);
    image.clear({35, 4, 6, 30}, knobPointer);
    return image;
}

// The software renderer, recording each image it is asked to draw and the opacity it is drawn at.
class DrawLog : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // One drawImage call: the image handle, compared later with ==, and the opacity in force when
    // it was drawn.
    struct Draw
    {
        juce::Image image;
        float opacity;
    };
    std::vector<Draw> draws;

    // drawImage is not given the opacity, so the last value set is kept here; it is still passed
    // on so that pixels blend as usual.
    void setOpacity(float newOpacity) override
    {
        opacity = newOpacity;
        juce::LowLevelGraphicsSoftwareRenderer::setOpacity(newOpacity);
    }
    void drawImage(const juce::Image& image, const juce::AffineTransform& transform) override
    {
        draws.push_back({image, opacity});
        juce::LowLevelGraphicsSoftwareRenderer::drawImage(image, transform);
    }

private:
    float opacity = 1.0f;
};

class PanelPainting : public ::testing::Test
{
protected:
    PanelPainting()
    {
        // The editor's artwork is replaced before any render, in the order Probe::images lists it;
        // the lamp strip gets two 40-high frames, dark above lit.
        auto images = Probe::images(editor);
        *images[0] = solidImage(660, 1296, faceplateColour);
        *images[1] = solidImage(604, 460, treadleOff);
        *images[2] = solidImage(604, 460, treadleOn);
        *images[3] = solidImage(40, 48, keyColour);
        *images[4] = framedImage(40, 40, {lampDark, lampLit});
        *images[5] = syntheticKnob();
        *images[6] = framedImage(90, 60, {letters[0], letters[1], letters[2], letters[3]});
        *images[7] = framedImage(90, 60, {litLetters[0], litLetters[1], litLetters[2], litLetters[3]});
        *images[8] = solidImage(112, 60, writeColour);
    }

    juce::Image render()
    {
        // Cleared to transparent, in a software image so the software renderer can draw into it.
        juce::Image panel(juce::Image::ARGB, 330, 648, true, juce::SoftwareImageType());
        // A fresh log for each render, so draws holds only this paint's calls.
        log = std::make_unique<DrawLog>(panel);
        juce::Graphics g(*log);
        editor.paint(g);
        return panel;
    }

    // Stores into the raw atomic directly and bypasses the parameter's host notification; painting
    // still follows the stored value.
    void setRaw(const char* id, float value) { processor.parameters.getRawParameterValue(id)->store(value); }

    TavrolaAudioProcessor processor;
    TavrolaAudioProcessorEditor editor{processor};
    std::unique_ptr<DrawLog> log;
};

// Colours compared channel by channel, allowing for the rounding of blending.
::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // A channel fails only when it differs by more than tolerance, so a difference equal to it
    // passes.
    const auto off = [&](juce::uint8 a, juce::uint8 b) { return std::abs(int(a) - int(b)) > tolerance; };
    if (off(actual.getRed(), expected.getRed()) || off(actual.getGreen(), expected.getGreen())
        || off(actual.getBlue(), expected.getBlue()) || off(actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionFailure() << actual.toDisplayString(true) << " instead of "
                                             << expected.toDisplayString(true);
    return ::testing::AssertionSuccess();
}

juce::Colour over(juce::Colour top, float opacity, juce::Colour below)
{
    // Blends below towards top: at opacity 0.4 the result is 60 percent below and 40 percent top,
    // like a layer drawn at that opacity.
    return below.interpolatedWith(top, opacity);
}
} // namespace

TEST_F(PanelPainting, BackgroundThenFaceplateOverTheWholePanel)
{
    *Probe::images(editor)[0] = juce::Image(); // a faceplate that failed to load is skipped
    // With no faceplate, (5, 200) shows the background colour painted beneath it.
    auto bare = render();
    EXPECT_TRUE(near(bare.getPixelAt(5, 200), juce::Colour(0xff111111)));

    *Probe::images(editor)[0] = solidImage(660, 1296, faceplateColour);
    auto panel = render();
    for (const auto& point : {juce::Point<int>{0, 0}, {329, 647}, {5, 200}, {320, 380}})
        EXPECT_TRUE(near(panel.getPixelAt(point.x, point.y), faceplateColour)) << point.toString();
}

TEST_F(PanelPainting, LampIsLitOnlyAboveHalf)
{
    // nextafter gives the smallest float above 0.5, so 0.5 itself stays dark and the very next
    // value is lit.
    const struct
    {
        float level;
        juce::Colour lamp;
    } cases[] = {{0.0f, lampDark}, {0.5f, lampDark}, {std::nextafter(0.5f, 1.0f), lampLit}, {1.0f, lampLit}};
    for (const auto& c : cases)
    {
        Probe::onDisplayLevel(editor) = c.level;
        const auto panel = render();
        EXPECT_TRUE(near(panel.getPixelAt(165, 42), c.lamp)) << c.level;
        EXPECT_TRUE(near(panel.getPixelAt(156, 33), c.lamp)) << c.level;
        EXPECT_TRUE(near(panel.getPixelAt(154, 42), faceplateColour)) << c.level; // left of ledBounds
    }
}

// Each level draws the raised render, the pressed one or both, at the opacities the level gives.
TEST_F(PanelPainting, TreadleCrossFadesBetweenItsRenders)
{
    const auto& off = *Probe::images(editor)[1];
    const auto& on = *Probe::images(editor)[2];
    // Near either end only one render is drawn, and 0.001 gives the raised one at 0.999. At 0.5
    // both are drawn at half, the pressed one over the raised, so the centre is treadleOn at 0.5
    // over treadleOff at 0.5 over the faceplate.
    const struct
    {
        float level;
        std::vector<std::pair<const juce::Image*, float>> treadleDraws;
        juce::Colour centre;
    } cases[] = {
        {0.0f, {{&off, 1.0f}}, treadleOff},
        {0.001f, {{&off, 1.0f - 0.001f}}, treadleOff},
        {0.5f, {{&off, 0.5f}, {&on, 0.5f}}, over(treadleOn, 0.5f, over(treadleOff, 0.5f, faceplateColour))},
        {0.999f, {{&on, 0.999f}}, treadleOn},
        {1.0f, {{&on, 1.0f}}, treadleOn},
    };
    for (const auto& c : cases)
    {
        Probe::onDisplayLevel(editor) = c.level;
        const auto panel = render();
        std::vector<std::pair<const juce::Image*, float>> treadleDraws;
        // Picks the treadle draws out of all the draws by comparing image handles.
        for (const auto& draw : log->draws)
            for (const auto* image : {&off, &on})
                if (draw.image == *image)
                    treadleDraws.emplace_back(image, draw.opacity);
        EXPECT_EQ(treadleDraws, c.treadleDraws) << c.level;
        EXPECT_TRUE(log->draws.back().image == *c.treadleDraws.back().first) << "the treadle is drawn last";

        EXPECT_TRUE(near(panel.getPixelAt(165, 515), c.centre)) << c.level;
        EXPECT_TRUE(near(panel.getPixelAt(14, 400), c.centre)) << c.level;
        EXPECT_TRUE(near(panel.getPixelAt(315, 629), c.centre)) << c.level;
        // y 632 lies just below the treadle's area, where only the faceplate shows.
        EXPECT_TRUE(near(panel.getPixelAt(165, 632), faceplateColour)) << c.level;
    }
}

class ModeKeys : public PanelPainting, public ::testing::WithParamInterface<float>
{
};

// Rows 101 and 102 fall inside the key in both positions, so they show it whatever its state; y 80
// and y 124 tell raised from pressed, and x 88 and 109 lie just outside the key's 20-unit width.
TEST_P(ModeKeys, OnlyTheSelectedKeySitsTwentyTwoUnitsLower)
{
    setRaw("mode", GetParam());
    const auto panel = render();
    // The cast turns the mode value into the selected key; 4 matches no key, so all four are then
    // drawn raised.
    const int selected = static_cast<int>(GetParam());
    for (int key = 0; key < 4; ++key)
    {
        const int centreX = 99 + 44 * key;
        const bool pressed = key == selected;
        // A raised key covers y 79 to 102, a pressed one 101 to 124.
        EXPECT_TRUE(near(panel.getPixelAt(centreX, 80), pressed ? faceplateColour : keyColour)) << key;
        EXPECT_TRUE(near(panel.getPixelAt(centreX, 102), keyColour)) << key;
        EXPECT_TRUE(near(panel.getPixelAt(centreX, 124), pressed ? keyColour : faceplateColour)) << key;
        EXPECT_TRUE(near(panel.getPixelAt(89 + 44 * key, 101), keyColour)) << key;
        EXPECT_TRUE(near(panel.getPixelAt(88 + 44 * key, 101), faceplateColour)) << key;
        EXPECT_TRUE(near(panel.getPixelAt(109 + 44 * key, 101), faceplateColour)) << key;
    }
}

// Index 4 cannot come from the host; it stands for any index outside the four keys.
INSTANTIATE_TEST_SUITE_P(EachMode, ModeKeys, ::testing::Values(0.0f, 1.0f, 2.0f, 3.0f, 4.0f));

TEST_F(PanelPainting, KnobPointerSweepsFromMinus135ToPlus135Degrees)
{
    // Probes ten units from the pivot (165, 319): straight up, and down to either side.
    const juce::Point<int> up{165, 309}, lowerLeft{158, 326}, lowerRight{172, 326};
    // The angle is linear in mix, from -135 at 1 to +135 at 100, so 270 degrees over 99 units.
    // 50.5 is the midpoint and points upright, and 50 gives -135 + 270 × 49 / 99, about -1.36.
    const struct
    {
        float mix;
        juce::Point<int> pointer;
    } cases[] = {{1.0f, lowerLeft}, {50.5f, up}, {100.0f, lowerRight}};
    for (const auto& c : cases)
    {
        setRaw("mix", c.mix);
        const auto panel = render();
        // Tolerance 8 allows for blending along the pointer's edges as the image is rotated and
        // scaled.
        for (const auto probe : {up, lowerLeft, lowerRight})
            EXPECT_TRUE(near(panel.getPixelAt(probe.x, probe.y), probe == c.pointer ? knobPointer : knobBody, 8))
                << c.mix << " at " << probe.toString();
        // (150, 319) is 15 units left of the pivot, inside the knob but away from every pointer
        // position tested.
        EXPECT_TRUE(near(panel.getPixelAt(150, 319), knobBody, 8)) << c.mix;
    }

    setRaw("mix", 50.0f); // 1.36 degrees left of upright: the pointer still covers the up probe
    // A looser tolerance, because at this small angle the probe sits close to the pointer's edge.
    EXPECT_TRUE(near(render().getPixelAt(up.x, up.y), knobPointer, 40));

    *Probe::images(editor)[5] = juce::Image();
    // An empty knob image is skipped, which leaves the faceplate at the pivot.
    EXPECT_TRUE(near(render().getPixelAt(165, 319), faceplateColour));
}

TEST_F(PanelPainting, PresetLettersDimWhenEmptyFullWhenFilledLitWhenActive)
{
    // Cell centres are 94, 139, 184 and 229 on y 371, with each cell 45 wide from x 72.
    const auto cellCentre = [](int slot) { return juce::Point<int>{72 + 45 * slot + 22, 371}; };
    const auto letterAt = [&](const juce::Image& panel, int slot) {
        const auto p = cellCentre(slot);
        return panel.getPixelAt(p.x, p.y);
    };

    auto panel = render();
    // Empty cells draw their letters at 0.4 opacity over the faceplate.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(near(letterAt(panel, slot), over(letters[slot], 0.4f, faceplateColour))) << slot;

    processor.storePresetSlot(0);
    processor.storePresetSlot(2); // active: 2
    // Filled slot 0 now shows full letters and active slot 2 its lit frame, while the empty slots
    // stay dim.
    panel = render();
    EXPECT_TRUE(near(letterAt(panel, 0), letters[0]));
    EXPECT_TRUE(near(letterAt(panel, 1), over(letters[1], 0.4f, faceplateColour)));
    EXPECT_TRUE(near(letterAt(panel, 2), litLetters[2]));
    EXPECT_TRUE(near(letterAt(panel, 3), over(letters[3], 0.4f, faceplateColour)));
    EXPECT_TRUE(near(panel.getPixelAt(72, 356), letters[0])) << "cell 0 starts at (72, 356)";
    EXPECT_TRUE(near(panel.getPixelAt(251, 385), over(letters[3], 0.4f, faceplateColour))) << "cell 3 ends at 251";

    // An active slot that is no longer filled shows dim, unlit letters.
    processor.activePresetSlot = 1;
    // Slot 1 is empty, so pointing activePresetSlot at it lights nothing; slot 2, no longer
    // active, goes back to full letters.
    panel = render();
    EXPECT_TRUE(near(letterAt(panel, 1), over(letters[1], 0.4f, faceplateColour)));
    EXPECT_TRUE(near(letterAt(panel, 2), letters[2]));
}

TEST_F(PanelPainting, WriteOverlayAtFullStrengthWhileArmedEvenWithEveryCellEmpty)
{
    // Unarmed, nothing covers the WRITE area.
    EXPECT_TRUE(near(render().getPixelAt(280, 371), faceplateColour));

    Probe::writeArmed(editor) = true;
    // With tolerance 0: while armed, the overlay covers x 252 to 307 and y 356 to 385 at full
    // strength.
    for (const auto& point : {juce::Point<int>{280, 371}, {252, 356}, {307, 385}})
        EXPECT_TRUE(near(render().getPixelAt(point.x, point.y), writeColour, 0)) << point.toString();
    EXPECT_TRUE(near(render().getPixelAt(308, 371), faceplateColour));

    processor.storePresetSlot(1);
    // A filled cell leaves the overlay as it was.
    EXPECT_TRUE(near(render().getPixelAt(280, 371), writeColour, 0));
}

TEST_F(PanelPainting, DrawsBackToFrontAndLeavesFullOpacity)
{
    Probe::writeArmed(editor) = true;
    Probe::onDisplayLevel(editor) = 0.5f;
    processor.storePresetSlot(3);
    render();

    const auto images = Probe::images(editor);
    std::vector<float> opacities;
    for (const auto& draw : log->draws)
        opacities.push_back(draw.opacity);
    // faceplate, four keys, lamp, knob, four letter cells, WRITE, the two treadle renders
    const std::vector<float> expected{1, 1, 1, 1, 1, 1, 1, 0.4f, 0.4f, 0.4f, 1, 1, 0.5f, 0.5f};
    // Slot 3 is filled and active, so only cells 0 to 2 are dim at 0.4, and level 0.5 draws both
    // treadle renders at half.
    EXPECT_EQ(opacities, expected);
    ASSERT_EQ(log->draws.size(), expected.size());
    EXPECT_TRUE(log->draws[0].image == *images[0]);
    // Draws 1 to 4 are the same key image placed four times; draw 5 is the lamp strip and draw 6
    // the knob.
    for (int key = 1; key <= 4; ++key)
        EXPECT_TRUE(log->draws[size_t(key)].image == *images[3]);
    EXPECT_TRUE(log->draws[6].image == *images[5]);
}

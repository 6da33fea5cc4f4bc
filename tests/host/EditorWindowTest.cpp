// The built module's panel in a real X window: opened through the VST3 view, clicked with real
// X events, and opened and closed under automation.
#include "XvfbServer.h"
#include "host/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The panel's own coordinates of what the test clicks and looks at.
const juce::Point<int> treadleCentre{165, 515};
const juce::Point<int> key3Centre{231, 90};
const juce::Rectangle<int> lampArea{155, 32, 20, 20};
const juce::Rectangle<int> key1PressedArea{133, 103, 20, 22}; // below a raised key's reach
const juce::Rectangle<int> key3PressedArea{221, 103, 20, 22};

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Runs a command with the message loop going, as a host's would while the user acts.
bool runPumping(const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (!child.start(command, 0))
        return false;
    while (child.isRunning())
        pump(10);
    return child.getExitCode() == 0;
}

// A top-level window holding the hosted editor at a known place on the screen.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow(juce::AudioProcessorEditor& editorToShow) : editor(editorToShow)
    {
        addAndMakeVisible(editor);
        setBounds(40, 30, editor.getWidth(), editor.getHeight());
        addToDesktop(0);
        setVisible(true);
    }
    ~HostWindow() override { removeChildComponent(&editor); }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

private:
    juce::AudioProcessorEditor& editor;
};

class EditorWindow : public ::testing::Test
{
protected:
    // The server outlives the tests: JUCE (the host's and the module's) keeps its X connections
    // until it shuts down after the last test, and a server gone before then is a fatal X error.
    static void SetUpTestSuite()
    {
        if (server == nullptr)
            server = std::make_unique<XvfbServer>();
    }

    void SetUp() override
    {
        ASSERT_TRUE(server->isRunning()) << server->getError();
        juce::String error;
        instance = host.load(TestHost::builtBundle(), 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->prepareToPlay(48000.0, 256);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    // The panel as it is on the screen now, cut out of a screenshot of the whole display.
    juce::Image screenshot(const juce::Component& panel, const juce::String& name)
    {
        const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("tavrola-" + juce::String(getpid()) + "-" + name + ".png");
        if (!runPumping({"import", "-display", server->getDisplayName(), "-window", "root", file.getFullPathName()}))
            return {};
        auto image = juce::ImageFileFormat::loadFrom(file);
        if (const auto keep = juce::SystemStats::getEnvironmentVariable("TAVROLA_SCREENSHOTS", {}); keep.isNotEmpty())
            file.copyFileTo(juce::File(keep).getChildFile("editor-" + name + ".png"));
        file.deleteFile();
        return image.isValid() ? image.getClippedImage(panel.getScreenBounds()) : image;
    }

    bool click(const juce::Component& panel, juce::Point<int> at)
    {
        const auto screen = panel.getScreenPosition() + at;
        return runPumping({"xdotool", "mousemove", "--sync", juce::String(screen.x), juce::String(screen.y), "click",
                           "1"});
    }

    float hostValue(const char* name) { return TestHost::findParameter(*instance, name)->getValue(); }

    static std::unique_ptr<XvfbServer> server;
    TestHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::unique_ptr<XvfbServer> EditorWindow::server;

// How much two pictures of the same area differ: the largest channel difference of any pixel.
int largestDifference(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest = std::max({largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                std::abs(p.getBlue() - q.getBlue())});
        }
    return largest;
}
// Whether the lamp's two frames can be told apart on screen at all: stand-in artwork of one
// plain colour cannot show the clicks, only the real panel can.
bool artworkShowsTheLamp()
{
    const auto strip = juce::ImageFileFormat::loadFrom(juce::File(TAVROLA_RESOURCES_DIR).getChildFile("led-strip.png"));
    if (!strip.isValid())
        return false;
    return largestDifference(strip.getClippedImage({0, 0, 40, 40}), strip.getClippedImage({0, 40, 40, 40}),
                             {0, 0, 40, 40})
           > 16;
}
} // namespace

TEST_F(EditorWindow, ClicksOnTheTreadleAndAKeyReachTheHostAndTheScreen)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 330);
    EXPECT_EQ(editor->getHeight(), 648);
    HostWindow window(*editor);
    pump(1000);

    const auto before = screenshot(*editor, "before");
    ASSERT_TRUE(before.isValid());
    ASSERT_EQ(before.getBounds(), juce::Rectangle<int>(0, 0, 330, 648));
    EXPECT_GT(largestDifference(before, juce::Image(juce::Image::RGB, 330, 648, true), before.getBounds()), 0)
        << "the panel is drawn";

    ASSERT_EQ(hostValue("On"), 1.0f);
    ASSERT_NEAR(hostValue("Mode"), 1.0f / 3.0f, 1.0e-6f);

    ASSERT_TRUE(click(*editor, treadleCentre));
    pump(200);
    ASSERT_TRUE(click(*editor, key3Centre));
    pump(800); // the lamp and treadle animation takes about 0.3 s

    EXPECT_EQ(hostValue("On"), 0.0f);
    EXPECT_NEAR(hostValue("Mode"), 1.0f, 1.0e-6f);

    const auto after = screenshot(*editor, "after");
    ASSERT_TRUE(after.isValid());
    EXPECT_EQ(largestDifference(before, after, {20, 170, 100, 100}), 0) << "the rest of the face stays";
    if (!artworkShowsTheLamp())
        GTEST_SKIP() << "the panel images are plain stand-ins; the clicks cannot show on screen";
    EXPECT_GT(largestDifference(before, after, lampArea), 16) << "the lamp went dark";
    EXPECT_GT(largestDifference(before, after, key1PressedArea), 16) << "key 2 came up";
    EXPECT_GT(largestDifference(before, after, key3PressedArea), 16) << "key 4 went down";
}

TEST_F(EditorWindow, OpensAndClosesRepeatedlyUnderAutomation)
{
    std::atomic<bool> running{true};
    std::thread automation([&] {
        juce::Random random(7);
        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        while (running)
        {
            TestHost::setPlainValue(*instance, "Mode", static_cast<float>(random.nextInt(4)));
            TestHost::setPlainValue(*instance, "On", static_cast<float>(random.nextInt(2)));
            TestHost::setPlainValue(*instance, "Mix", 1.0f + 99.0f * random.nextFloat());
            block.clear();
            instance->processBlock(block, midi);
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // about an audio thread's pace
        }
    });

    for (int i = 0; i < 25; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        {
            HostWindow window(*editor);
            pump(i % 5 == 0 ? 150 : 30);
        }
        editor.reset();
        pump(5);
    }

    running = false;
    automation.join();
    pump(100);
}

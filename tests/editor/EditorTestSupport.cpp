/*
 * Test helpers for driving the editor without a window. pumpMessages runs the platform queue by
 * hand for a span of time, and mouseAt builds mouse events aimed at a component. solidImage and
 * framedImage make artwork of known colours. GestureLog adds itself to the processor as a listener
 * when built and removes itself when destroyed, turning each parameter callback into a short
 * string under a mutex. RepaintLog gives the component a cached image that records each repaint
 * request into a vector the two share. On both logs, take() returns what was gathered and leaves
 * the log empty.
 */
#include "EditorTestSupport.h"

#include <cstdlib>

namespace juce::detail
{
// JUCE's own dispatcher for one message of this platform's queue. The plug-in's JUCE is built
// without modal loops, which leaves out MessageManager::runDispatchLoopUntil; the tests run the
// same loop themselves.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace editortest
{
void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    // The loop runs on JUCE's millisecond counter, so with 0 milliseconds the condition fails at
    // once and nothing is dispatched; on an empty queue the dispatcher returns false and the loop
    // sleeps 1 ms instead of spinning.
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::detail::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

namespace
{
// Mouse events need JUCE's desktop, which connects to X. These tests draw off screen and need no
// display; without DISPLAY JUCE would try display :0, which may be another test's server.
void keepOffAnyDisplay()
{
    // The static's initialiser runs the lambda once per process, so DISPLAY is only looked at
    // before the first event is built; a DISPLAY that is already set is left as it is.
    static const bool once = [] {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            setenv("DISPLAY", ":-1", 1);
        return true;
    }();
    juce::ignoreUnused(once);
}
} // namespace

juce::MouseEvent mouseAt(juce::Component& target, int x, int y, juce::ModifierKeys modifiers, int clicks)
{
    keepOffAnyDisplay();
    const juce::Point<float> position(static_cast<float>(x), static_cast<float>(y));
    const auto now = juce::Time::getCurrentTime();
    // Both the event and the originator component are target, so x and y are in its coordinates;
    // the press position and time equal this event's own, and the final false marks the event as
    // not dragged since its press.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks,
                            false);
}

juce::Image solidImage(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

juce::Image framedImage(int width, int frameHeight, std::initializer_list<juce::Colour> frameColours)
{
    // Frames stack top to bottom: two 40-high frames make an 80-high image, with frame 0 in rows 0
    // to 39 and frame 1 in rows 40 to 79.
    juce::Image image(juce::Image::ARGB, width, frameHeight * static_cast<int>(frameColours.size()), false);
    int y = 0;
    for (const auto colour : frameColours)
    {
        image.clear({0, y, width, frameHeight}, colour);
        y += frameHeight;
    }
    return image;
}

GestureLog::GestureLog(juce::AudioProcessor& processorToWatch) : processor(processorToWatch)
{
    // Removed again in the destructor, so the processor never calls back into a destroyed log.
    processor.addListener(this);
}

GestureLog::~GestureLog()
{
    processor.removeListener(this);
}

std::vector<std::string> GestureLog::take()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(events, {});
}

void GestureLog::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float)
{
    add("value", index);
}

void GestureLog::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    add("begin", index);
}

void GestureLog::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    add("end", index);
}

void GestureLog::add(const char* what, int index)
{
    static const char* const names[] = {"mode", "on", "mix"};
    const std::lock_guard<std::mutex> lock(mutex);
    // The index maps through names: add("begin", 2) gives "begin mix", and any index outside 0 to
    // 2 gives a question mark.
    events.push_back(std::string(what) + " " + (index >= 0 && index < 3 ? names[index] : "?"));
}

namespace
{
class RecordingCachedImage : public juce::CachedComponentImage
{
public:
    explicit RecordingCachedImage(std::shared_ptr<std::vector<RepaintRequest>> log) : requests(std::move(log)) {}

    void paint(juce::Graphics&) override {}
    // Returning false from either invalidate call ends the repaint inside Component, so nothing
    // goes further; the flag records whether the request came from the message thread.
    bool invalidateAll() override
    {
        requests->push_back({true, {}, juce::MessageManager::getInstance()->isThisTheMessageThread()});
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        requests->push_back({false, area, juce::MessageManager::getInstance()->isThisTheMessageThread()});
        return false;
    }
    void releaseResources() override {}

private:
    std::shared_ptr<std::vector<RepaintRequest>> requests;
};
} // namespace

RepaintLog::RepaintLog(juce::Component& component)
{
    component.setVisible(true);
    component.setCachedComponentImage(new RecordingCachedImage(requests));
    // Drops anything recorded while the image was being installed, so take() starts with the
    // editor's later requests.
    requests->clear();
}

std::vector<RepaintRequest> RepaintLog::take()
{
    return std::exchange(*requests, {});
}
} // namespace editortest

#pragma once

#include "editor/TavrolaAudioProcessorEditor.h"

#include <array>
#include <mutex>
#include <vector>

// The editor's private fields and callbacks, as the tests see them.
struct TavrolaAudioProcessorEditorProbe
{
    using Editor = TavrolaAudioProcessorEditor;

    // In field order: faceplate, treadle off, treadle on, mode key, lamp strip, mix knob, letters,
    // lit letters, WRITE overlay.
    static std::array<juce::Image*, 9> images(Editor& e)
    {
        return {&e.faceplateImage,     &e.treadleOffImage,       &e.treadleOnImage,
                &e.modeKeyImage,       &e.ledStripImage,         &e.mixKnobImage,
                &e.presetLettersImage, &e.presetLettersLitImage, &e.writeArmedImage};
    }
    static float& onDisplayLevel(Editor& e) { return e.onDisplayLevel; }
    static bool& writeArmed(Editor& e) { return e.writeArmed; }
    static bool draggingMix(const Editor& e) { return e.draggingMix; }
    static float dragStartMix(const Editor& e) { return e.dragStartMix; }
    static int dragStartY(const Editor& e) { return e.dragStartY; }
    static void tick(Editor& e) { e.timerCallback(); }
    static bool timerRunning(const Editor& e) { return e.isTimerRunning(); }
    static int timerInterval(const Editor& e) { return e.getTimerInterval(); }
    static void stopTimer(Editor& e) { e.stopTimer(); }
};

namespace editortest
{
// Runs the message loop of this (the message) thread for the given time.
void pumpMessages(int milliseconds);

// A press, drag, release or double-click as JUCE would hand it to the editor.
juce::MouseEvent mouseAt(juce::Component& target, int x, int y,
                         juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier, int clicks = 1);

juce::Image solidImage(int width, int height, juce::Colour colour);

// An image of stacked frames, each frameHeight tall and of its own colour.
juce::Image framedImage(int width, int frameHeight, std::initializer_list<juce::Colour> frameColours);

// Records the gestures and value changes a host would see, as "begin mode", "value mode",
// "end mode" (parameters 0 mode, 1 on, 2 mix).
class GestureLog : public juce::AudioProcessorListener
{
public:
    explicit GestureLog(juce::AudioProcessor& processorToWatch);
    ~GestureLog() override;

    std::vector<std::string> take();

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;

private:
    void add(const char* what, int index);

    juce::AudioProcessor& processor;
    std::mutex mutex;
    std::vector<std::string> events;
};

// One repaint request of the editor: the whole editor or an area of it.
struct RepaintRequest
{
    bool wholeEditor;
    juce::Rectangle<int> area;
    bool onMessageThread;
};

// Installs itself as the component's cached image, through which JUCE passes every repaint
// request of a visible component; requests are recorded and go no further, so no window is needed.
class RepaintLog
{
public:
    explicit RepaintLog(juce::Component& component);
    std::vector<RepaintRequest> take();

private:
    std::shared_ptr<std::vector<RepaintRequest>> requests = std::make_shared<std::vector<RepaintRequest>>();
};
} // namespace editortest

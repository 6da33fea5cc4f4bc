#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// A private X server for one test process on a display number no one else holds, and DISPLAY is pointed at it for this process and its
// children. It must start before anything in the process opens an X connection.
class XvfbServer
{
public:
    XvfbServer();
    ~XvfbServer();

    bool isRunning() const { return displayNumber >= 0; }
    juce::String getDisplayName() const { return ":" + juce::String(displayNumber); }
    juce::String getError() const { return error; }

private:
    void tryDisplay(int number);
    void internWindowManagerAtoms();

    pid_t pid = -1;
    int displayNumber = -1;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE(XvfbServer)
};

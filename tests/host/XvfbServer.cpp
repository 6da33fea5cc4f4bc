#include "XvfbServer.h"

#include <X11/Xlib.h>

#include <csignal>
#include <iterator>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::XvfbServer()
{
    // Numbers well above the ones desktops and other tools take by default, spread by process so
    // that parallel tests rarely try the same one; a number in use makes Xvfb exit, and the next
    // is tried.
    const int first = 100 + static_cast<int>(getpid() % 800);
    for (int number = first; number < first + 40 && displayNumber < 0; ++number)
        if (!juce::File("/tmp/.X" + juce::String(number) + "-lock").exists())
            tryDisplay(number);

    if (displayNumber < 0)
    {
        error = "Xvfb did not start";
        return;
    }
    setenv("DISPLAY", getDisplayName().toRawUTF8(), 1);
    internWindowManagerAtoms();
}

void XvfbServer::tryDisplay(int number)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;

    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        const auto display = ":" + std::to_string(number);
        const auto fd = std::to_string(fds[1]);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "800x800x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (child < 0)
    {
        close(fds[0]);
        return;
    }

    // Xvfb writes its display number once it accepts connections, and closes the pipe unwritten
    // when it gives up.
    std::string written;
    pollfd waitFor{fds[0], POLLIN, 0};
    while (poll(&waitFor, 1, 10000) > 0)
    {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        written += c;
    }
    close(fds[0]);

    if (!written.empty() && std::atoi(written.c_str()) == number)
    {
        pid = child;
        displayNumber = number;
        return;
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
}

void XvfbServer::internWindowManagerAtoms()
{
    // JUCE looks these up only if they exist, as a window manager would have made them, and then
    // sets window properties with them regardless; on a bare server that is an X error. The
    // server keeps them once made (it never resets, see -noreset).
    const char* names[] = {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                           "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_STATE_FULLSCREEN", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                           "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
                           "_NET_WM_ACTION_CLOSE"};
    if (auto* display = XOpenDisplay(getDisplayName().toRawUTF8()))
    {
        Atom atoms[std::size(names)];
        XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
        XCloseDisplay(display);
    }
}

XvfbServer::~XvfbServer()
{
    if (pid > 0)
    {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

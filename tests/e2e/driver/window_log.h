// Shared between the driver and e2e_hook.dll (in the program under test):
// every top-level dialog the watched threads show, as its own thread saw
// it. A dialog that is on screen for a few milliseconds is still in the
// log, with its texts and its progress bar, after it has closed.
#ifndef PINEMARSH_E2E_WINDOW_LOG_H
#define PINEMARSH_E2E_WINDOW_LOG_H

#include <windows.h>

#define WINDOW_LOG_NAME "PinemarshE2eWindows"
// Set (auto-reset) whenever the log changes: waits wake at once.
#define WINDOW_LOG_EVENT "PinemarshE2eWindowsChanged"

enum { LOG_WINDOWS = 64, LOG_CONTROLS = 16, LOG_TEXT = 512 };

struct LoggedControl {
    LONG id;
    LONG style;
    LONG enabled;
    LONG checked;
    LONG low, high, pos;  // a progress bar's range and position
    char className[32];
    char text[LOG_TEXT];
};

struct LoggedWindow {
    volatile LONG version;  // odd while the hook writes the entry
    DWORD window;           // handles as numbers: the same in both processes
    DWORD owner;
    LONG closed;            // hidden or destroyed
    char className[32];
    char caption[256];
    LONG controlCount;
    LoggedControl controls[LOG_CONTROLS];
    // Positions given to its progress bar while it was on screen.
    LONG updates, highest, last;
    LONGLONG firstTime, lastTime;  // QueryPerformanceCounter
};

struct WindowLog {
    volatile LONG count;  // entries in use, in the order shown
    LoggedWindow windows[LOG_WINDOWS];
};

// The text control of a message box: a static with the system's id for
// unnumbered controls (0xFFFF) that holds text. Our wizard dialogs use that
// id too, but only for a separator, a picture and a group box, none of
// which is a text static with text.
inline bool IsMessageTextControl(int id, const char* className, LONG style, bool hasText)
{
    if (id != 0xFFFF || lstrcmpiA(className, "Static") != 0 || !hasText)
        return false;
    const LONG type = style & SS_TYPEMASK;
    return type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

#endif

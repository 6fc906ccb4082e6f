// e2e_hook.dll: loaded by Wine into the program under test through the
// driver's message hooks on its user-interface thread. As the thread shows
// a dialog, changes a control of it, gives its progress bar a position or
// closes it, the dialog's state goes into the shared window log that the
// driver reads. A dialog on screen for a few milliseconds under a loaded
// machine is then seen, texts and all, even when the driver looks late;
// and asking the bar (PBM_GETPOS) could never see a position posted just
// before the dialog closes: the bar answers the driver's sent question
// before it handles the posted update.
#include <windows.h>
#include <commctrl.h>

#include "window_log.h"

namespace {

WindowLog* Log()
{
    static WindowLog* log;
    if (!log) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, WINDOW_LOG_NAME);
        if (mapping)
            log = static_cast<WindowLog*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(WindowLog)));
    }
    return log;
}

void Changed()
{
    static HANDLE event;
    if (!event)
        event = OpenEventA(EVENT_MODIFY_STATE, FALSE, WINDOW_LOG_EVENT);
    if (event)
        SetEvent(event);
}

bool IsTopLevelDialog(HWND window)
{
    char name[32];
    return !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && GetClassNameA(window, name, sizeof name) &&
           lstrcmpA(name, "#32770") == 0;
}

// The newest entry of a window still open, or null.
LoggedWindow* Find(WindowLog* log, HWND window)
{
    for (LONG i = log->count - 1; i >= 0; --i) {
        LoggedWindow* entry = &log->windows[i];
        if (entry->window == HandleToUlong(window))
            return entry->closed ? NULL : entry;
    }
    return NULL;
}

void ReadControl(HWND control, LoggedControl* logged)
{
    logged->id = GetDlgCtrlID(control);
    logged->style = GetWindowLongA(control, GWL_STYLE);
    logged->enabled = IsWindowEnabled(control) ? 1 : 0;
    logged->className[0] = 0;
    GetClassNameA(control, logged->className, sizeof logged->className);
    logged->text[0] = 0;
    GetWindowTextA(control, logged->text, sizeof logged->text);
    logged->checked = lstrcmpiA(logged->className, "Button") == 0
                          ? static_cast<LONG>(SendMessageA(control, BM_GETCHECK, 0, 0))
                          : 0;
    if (lstrcmpiA(logged->className, PROGRESS_CLASSA) == 0) {
        logged->low = static_cast<LONG>(SendMessageA(control, PBM_GETRANGE, TRUE, 0));
        logged->high = static_cast<LONG>(SendMessageA(control, PBM_GETRANGE, FALSE, 0));
        logged->pos = static_cast<LONG>(SendMessageA(control, PBM_GETPOS, 0, 0));
    } else {
        logged->low = logged->high = logged->pos = 0;
    }
}

// The dialog as it is now, written so that a reader never takes half of it.
void Write(LoggedWindow* entry, HWND window, bool closed)
{
    InterlockedIncrement(&entry->version);
    entry->window = HandleToUlong(window);
    entry->owner = HandleToUlong(GetWindow(window, GW_OWNER));
    entry->closed = closed ? 1 : 0;
    entry->className[0] = entry->caption[0] = 0;
    GetClassNameA(window, entry->className, sizeof entry->className);
    GetWindowTextA(window, entry->caption, sizeof entry->caption);
    LONG n = 0;
    for (HWND c = GetWindow(window, GW_CHILD); c && n < LOG_CONTROLS; c = GetWindow(c, GW_HWNDNEXT))
        ReadControl(c, &entry->controls[n++]);
    entry->controlCount = n;
    InterlockedIncrement(&entry->version);
    Changed();
}

void Shown(WindowLog* log, HWND window)
{
    if (Find(log, window) || log->count >= LOG_WINDOWS)
        return;
    LoggedWindow* entry = &log->windows[log->count];
    entry->updates = 0;
    entry->highest = entry->last = -1;
    Write(entry, window, false);
    InterlockedIncrement(&log->count);
    Changed();
}

void Given(WindowLog* log, HWND bar, LONG position)
{
    LoggedWindow* entry = Find(log, GetParent(bar));
    if (!entry)
        return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    InterlockedIncrement(&entry->version);
    if (entry->updates++ == 0)
        entry->firstTime = now.QuadPart;
    entry->lastTime = now.QuadPart;
    entry->last = position;
    if (position > entry->highest)
        entry->highest = position;
    for (LONG i = 0; i < entry->controlCount; ++i) {
        LoggedControl& control = entry->controls[i];
        if (control.id == GetDlgCtrlID(bar))
            control.pos = position < control.low ? control.low : position > control.high ? control.high : position;
    }
    InterlockedIncrement(&entry->version);
    Changed();
}

bool IsProgressBar(HWND window)
{
    char name[32];
    return GetClassNameA(window, name, sizeof name) && lstrcmpiA(name, PROGRESS_CLASSA) == 0;
}

} // namespace

// A position posted to a progress bar, as the bar's thread takes it from its
// queue (WM_USER + 2 is PBM_SETPOS only for a progress bar).
extern "C" __declspec(dllexport) LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    WindowLog* log;
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == PBM_SETPOS && (log = Log()) &&
        IsProgressBar(message->hwnd))
        Given(log, message->hwnd, static_cast<LONG>(message->wParam));
    return CallNextHookEx(NULL, code, wParam, lParam);
}

// Sent messages, once handled: a dialog shown or hidden, destroyed, or a
// control of a logged dialog changed.
extern "C" __declspec(dllexport) LRESULT CALLBACK SentMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    static bool busy;  // reading a dialog sends messages of its own
    const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    WindowLog* log;
    if (code != HC_ACTION || busy || !(log = Log()))
        return CallNextHookEx(NULL, code, wParam, lParam);
    busy = true;
    LoggedWindow* entry;
    switch (m->message) {
    case WM_WINDOWPOSCHANGED: {
        const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(m->lParam);
        if ((pos->flags & SWP_SHOWWINDOW) && IsTopLevelDialog(m->hwnd))
            Shown(log, m->hwnd);
        else if ((pos->flags & SWP_HIDEWINDOW) && (entry = Find(log, m->hwnd)))
            Write(entry, m->hwnd, true);
        break;
    }
    case WM_DESTROY:
        if ((entry = Find(log, m->hwnd)))
            Write(entry, m->hwnd, true);
        break;
    case PBM_SETPOS:
        if (IsProgressBar(m->hwnd))
            Given(log, m->hwnd, static_cast<LONG>(m->wParam));
        [[fallthrough]];  // the bar's state is read back as well
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_COMMAND:  // a button that checks itself tells its dialog
    case BM_SETCHECK:
    case PBM_SETRANGE:
    case PBM_SETRANGE32:
        if ((entry = Find(log, m->hwnd)) || (entry = Find(log, GetParent(m->hwnd))))
            Write(entry, reinterpret_cast<HWND>(static_cast<ULONG_PTR>(entry->window)), false);
        break;
    }
    busy = false;
    return CallNextHookEx(NULL, code, wParam, lParam);
}

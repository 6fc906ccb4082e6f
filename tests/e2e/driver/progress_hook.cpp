// e2e_hook.dll: loaded by Wine into the setup program's user-interface
// thread through the driver's message hooks. It records every position a
// progress bar is given, as the bar's own thread handles it, into shared
// memory that the driver reads. Asking the bar (PBM_GETPOS) cannot see a
// position posted just before the dialog closes: the bar answers the
// driver's sent question before it handles the posted update.
#include <windows.h>
#include <commctrl.h>

#include "progress_record.h"

namespace {

ProgressRecord* Record()
{
    static ProgressRecord* record;
    if (!record) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, PROGRESS_RECORD_NAME);
        if (mapping)
            record = static_cast<ProgressRecord*>(
                MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(ProgressRecord)));
    }
    return record;
}

void Note(HWND window, UINT message, WPARAM wParam)
{
    // WM_USER + 2 is PBM_SETPOS only for a progress bar.
    char className[32];
    if (message != PBM_SETPOS || !GetClassNameA(window, className, sizeof className) ||
        lstrcmpiA(className, PROGRESS_CLASSA) != 0)
        return;
    ProgressRecord* record = Record();
    if (!record)
        return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (record->updates++ == 0)
        record->firstTime = now.QuadPart;
    record->lastTime = now.QuadPart;
    record->last = static_cast<LONG>(wParam);
    if (record->last > record->highest)
        record->highest = record->last;
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE)
        Note(message->hwnd, message->message, message->wParam);
    return CallNextHookEx(NULL, code, wParam, lParam);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK SentMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION)
        Note(message->hwnd, message->message, message->wParam);
    return CallNextHookEx(NULL, code, wParam, lParam);
}

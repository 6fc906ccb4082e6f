// Shared between the driver and e2e_hook.dll (in the setup program): the
// positions given to progress bars of the hooked thread.
#ifndef PINEMARSH_E2E_PROGRESS_RECORD_H
#define PINEMARSH_E2E_PROGRESS_RECORD_H

#include <windows.h>

#define PROGRESS_RECORD_NAME "PinemarshE2eProgress"

struct ProgressRecord {
    volatile LONG updates;  // PBM_SETPOS messages handled
    volatile LONG highest;  // the furthest position given
    volatile LONG last;     // the last position given
    LONGLONG firstTime;     // QueryPerformanceCounter at the first and the last
    LONGLONG lastTime;      // position given
};

#endif

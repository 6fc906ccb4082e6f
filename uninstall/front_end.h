// Uninstall mode's window ("UnInstallProg") and its two dialogs: the same
// background as install mode, a confirmation, the removal, a finish note and
// the self-deletion.
#ifndef PINEMARSH_UNINSTALL_FRONT_END_H
#define PINEMARSH_UNINSTALL_FRONT_END_H

#include <windows.h>

// What the next tick of timer 1 does: 1 close the window, 2 remove, 3 ask.
extern int UninstallStep;

void ScheduleUninstallStep(int step);
LRESULT CALLBACK UninstallWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK UninstallWelcomeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK UninstallFinishedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif

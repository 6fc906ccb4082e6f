// The install wizard's modal dialogs, shown one after another by the
// install front end: welcome (with the folder browser), progress, finished,
// and the rollback after a cancelled or failed install. Each is opened with
// the configuration record as its creation parameter (DialogBoxParamA).
#ifndef PINEMARSH_INSTALL_WIZARD_H
#define PINEMARSH_INSTALL_WIZARD_H

#include <windows.h>

INT_PTR CALLBACK WelcomeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FinishedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RemovalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif

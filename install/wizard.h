// The install wizard's modal dialogs, shown one after another by the
// background window: welcome (with the folder browser), progress, finished,
// and the removal after a cancelled install.
#ifndef PINEMARSH_INSTALL_WIZARD_H
#define PINEMARSH_INSTALL_WIZARD_H

#include <windows.h>

// The folder the browser opens at: the parent of the install folder.
extern char BrowseSelection[256];
extern int ProgressTicks;

INT_PTR CALLBACK WelcomeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FinishedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RemovalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Lets the user pick the parent folder of the install folder. Returns
// non-zero when InstallFolder was changed.
int BrowseForInstallFolder(HWND owner);
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);

#endif

// The two mode entries of the setup stub, chosen by WinMain.
#ifndef PINEMARSH_SETUP_MODES_H
#define PINEMARSH_SETUP_MODES_H

#include <windows.h>

int RunInstallMode(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
int RunUninstallMode(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

#endif

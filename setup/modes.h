// The two mode entries of the setup stub, chosen by WinMain from the
// program's own file name.
#ifndef PINEMARSH_SETUP_MODES_H
#define PINEMARSH_SETUP_MODES_H

#include <windows.h>

#include "setup/config_block.h"

// The process-wide configuration record, enciphered in the image until
// WinMain deciphers it.
extern ConfigRecord ConfigBlock;

int RunInstallMode(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
int RunUninstallMode(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

#endif

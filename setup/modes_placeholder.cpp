// Placeholder mode entries until the install and uninstall front ends land.
#include "setup/modes.h"

int RunInstallMode(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

int RunUninstallMode(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

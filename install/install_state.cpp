#include "install/install_state.h"

char InstallFolder[1024];
InstallStateRecord InstallState;

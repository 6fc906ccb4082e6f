/*
 * Defines the shared install folder, install state and publisher settings records.
 */
#include "install/install_state.h"

char InstallFolder[INSTALL_FOLDER_SIZE];
InstallStateRecord InstallState;
SettingsRecord InstallSettings;

// The install without a window, for administrators' scripts: Setup.exe /S
// [/D=folder]. Every outcome the wizard would show in a message box ends
// the run with its exit code instead.
#ifndef PINEMARSH_INSTALL_SILENT_H
#define PINEMARSH_INSTALL_SILENT_H

#include "setup/command_line_rules.h"
#include "setup/config_block.h"

// Installs config's files into the folder options name (/D=), or else the
// default folder; rolls back what it wrote when a file cannot be written.
// Starts no program. Returns the run's ExitCode.
int RunSilentInstall(const ConfigRecord* config, const CommandLineOptions* options);

#endif

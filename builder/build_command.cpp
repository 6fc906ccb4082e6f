#include "builder/commands.h"

void AddBuildCommand(CLI::App&)
{
}

#include "builder/commands.h"

void AddStreamCommands(CLI::App&)
{
}

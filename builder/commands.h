// mksetup's commands, one group per file; main.cpp wires them to CLI11.
#ifndef PINEMARSH_BUILDER_COMMANDS_H
#define PINEMARSH_BUILDER_COMMANDS_H

#include <CLI/CLI.hpp>

// list, extract, config, verify: reading archive-bearing files.
void AddInspectCommands(CLI::App& app);

// compress, decompress: raw LZHUF streams.
void AddStreamCommands(CLI::App& app);

// build: a manifest and an application's files to a setup.exe.
void AddBuildCommand(CLI::App& app);

// Thrown by a command to end mksetup with one line on stderr and exit 1.
struct CommandError {
    std::string message;
};

[[noreturn]] inline void Refuse(const std::string& message)
{
    throw CommandError{message};
}

#endif

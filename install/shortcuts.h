// Shortcuts in the user's Start-menu Programs, Startup and Desktop folders,
// saved through the shell-link object. The removal finds the same files by
// the same rules (path_rules.h).
#ifndef PINEMARSH_INSTALL_SHORTCUTS_H
#define PINEMARSH_INSTALL_SHORTCUTS_H

#include "install/path_rules.h"
#include "setup/config_block.h"

// Reads the Shell Folders value for place (SHORTCUT_PROGRAMS, _STARTUP,
// _DESKTOP), the machine's common one with allUsers, into base
// (SHELL_FOLDER_SIZE chars), expanded when it is of type REG_EXPAND_SZ. Returns -1 when the Shell Folders key does not open, 0 when
// the value is missing or unreadable, 1 with base filled.
int ReadShellFolder(int place, int allUsers, char* base);

// Makes the shortcut plan says (Programs: in config's Start-menu folders;
// with allUsers in the machine's common folders), pointing at target with
// arguments (null or empty: none). Returns 1 on success or when there is no
// Shell Folders key, 0 when nothing was saved.
int CreateShortcut(const ConfigRecord* config, const char* target, const ShortcutPlan* plan, const char* arguments,
                   int allUsers);

// Deletes the shortcuts file index of config (named name) got, found by the
// rules that made them (with allUsers in the machine's common folders), and
// config's Start-menu folders once they are empty.
void DeleteFileShortcuts(const ConfigRecord* config, int index, const char* name, int allUsers);

#endif

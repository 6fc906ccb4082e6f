// The uninstall dialogs' texts, kept free of Win32 for native tests. Both
// write at most size - 1 characters and cut what does not fit.
#ifndef PINEMARSH_UNINSTALL_FRONT_END_RULES_H
#define PINEMARSH_UNINSTALL_FRONT_END_RULES_H

void FormatUninstallWelcomeText(char* out, int size, const char* product);
void FormatUninstallFinishedText(char* out, int size, const char* product, const char* version);

// Whether the command of an "UninstallString" starts the program at path:
// the command's program (its quoted first part, or an unquoted command up
// to a space that follows the whole path) compared as a path, ignoring case
// and taking "/" for "\"; arguments after it do not count.
int CommandStartsProgram(const char* command, const char* path);

// The refusal of an uninstaller that is not the registered one: names the
// product and the command the registry holds.
void FormatForeignUninstallerText(char* out, int size, const char* product, const char* command);

#endif

// The uninstall dialogs' texts, kept free of Win32 for native tests. Both
// write at most size - 1 characters and cut what does not fit.
#ifndef PINEMARSH_UNINSTALL_FRONT_END_RULES_H
#define PINEMARSH_UNINSTALL_FRONT_END_RULES_H

void FormatUninstallWelcomeText(char* out, int size, const char* product);
void FormatUninstallFinishedText(char* out, int size, const char* product, const char* version);

#endif

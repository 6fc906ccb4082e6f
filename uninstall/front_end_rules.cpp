/*
 * Builds the uninstall dialogs' texts by placing the product name, and for the finish note its
 * version, into fixed sentences. The result goes into a caller's buffer through CopyText and
 * AppendText. It also decides whether a registered uninstall command starts a given program path.
 */
#include "uninstall/front_end_rules.h"

#include "install/wizard_rules.h"

void FormatUninstallWelcomeText(char* out, int size, const char* product)
{
    CopyText(out, size, "Welcome to the ");
    AppendText(out, size, product);
    AppendText(out, size,
               " uninstall program.\n\nThis program will remove all of the files, components and shortcuts that "
               "were installed on your computer by the ");
    AppendText(out, size, product);
    AppendText(out, size, " setup program.\n\nIf you do not want to remove the software, then click on Cancel.");
}

void FormatUninstallFinishedText(char* out, int size, const char* product, const char* version)
{
    CopyText(out, size, "The uninstall program has successfully removed the ");
    AppendText(out, size, product);
    AppendText(out, size, " ");
    AppendText(out, size, version);
    AppendText(out, size,
               " software from your computer.\n\nIf you would like to use this software again, you will need to "
               "run the setup program and re-install it.\n\nPress the OK button.");
}

namespace {

char PathChar(char c)
{
    // '/' becomes '\' and letters are lowered, so both strings compare as paths.
    return c == '/' ? '\\' : LowerAscii(c);
}

}  // namespace

int CommandStartsProgram(const char* command, const char* path)
{
    while (*command == ' ' || *command == '\t') command++;
    // Leading blanks and an opening quote are skipped before the character-by-character
    // comparison.
    int quoted = *command == '"';
    if (quoted) command++;
    int n = 0;
    for (; path[n]; n++)
        if (PathChar(command[n]) != PathChar(path[n])) return 0;
    // An empty path matches no command.
    if (n == 0) return 0;
    char end = command[n];
    return quoted ? end == '"' || end == 0 : end == 0 || end == ' ' || end == '\t';
}

void FormatForeignUninstallerText(char* out, int size, const char* product, const char* command)
{
    CopyText(out, size, "This uninstall program is not the one registered for ");
    AppendText(out, size, product);
    AppendText(out, size, ", which is\n\n");
    AppendText(out, size, command);
    AppendText(out, size, "\n\nNothing has been removed. Please use that one, or Add/Remove Programs.");
}

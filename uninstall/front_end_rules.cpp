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

// The wizard's texts and folder rules, kept free of Win32 so that native
// tests reach them. Every function writes a NUL-terminated text of at most
// size - 1 characters into out and cuts what does not fit.
#ifndef PINEMARSH_INSTALL_WIZARD_RULES_H
#define PINEMARSH_INSTALL_WIZARD_RULES_H

#include "text/text.h"

// The dialogs' and message boxes' texts, in both modes.
const int MESSAGE_TEXT_SIZE = 512;
const int WELCOME_TEXT_SIZE = 1024;

// "Welcome to the <product> setup program. ... in the following directory:"
void FormatWelcomeText(char* out, int size, const char* product, const char* version);

// "Setup is complete and ..." naming the Start-menu folder the shortcuts
// are in (menuFolder, or "menuFolder\menuSubFolder"), with the samples
// sentence when samplesNoun is not empty. The samples sentence itself is
// held to 191 characters.
void FormatFinishedText(char* out, int size, const char* product, const char* version, const char* samplesNoun,
                        const char* installFolder, const char* menuFolder, const char* menuSubFolder);

// The question when a running copy of the product did not close: names the
// product and the window's title; removing says whether the uninstaller
// asks.
void FormatRunningCopyText(char* out, int size, const char* product, const char* title, int removing);

// Where the folder browser opens: the parent of installFolder when its last
// component is folderName (ignoring case); a drive's root keeps its
// backslash.
void BrowseStartFolder(char* out, int size, const char* installFolder, const char* folderName);

// The install folder for a folder chosen in the browser: the chosen folder,
// or its parent when it already ends in folderName, with "\<folderName>"
// appended. Returns 0, with out empty, when the result does not fit.
int ChosenInstallFolder(char* out, int size, const char* chosen, const char* folderName);

#endif

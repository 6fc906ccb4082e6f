#include "install/silent.h"

#include <windows.h>

#include "archive/archive.h"
#include "install/engine.h"
#include "install/install_state.h"
#include "install/path_rules.h"
#include "install/upgrade.h"
#include "text/text.h"

namespace {

// Creates each missing folder of path, as NSIS does with /D=: a folder
// given on the command line may name levels that do not exist yet.
int CreateFolderPath(const char* path)
{
    char prefix[INSTALL_FOLDER_SIZE];
    int length = TextLength(path);
    if (length >= (int)sizeof(prefix)) return 0;
    // Past the drive's root or the server's share, which are never made.
    int start = path[1] == ':' ? 3 : 2;
    for (int shares = 0; start < length && path[0] == '\\' && shares < 2; start++)
        if (path[start] == '\\') shares++;
    for (int i = start; i <= length; i++) {
        if (i < length && path[i] != '\\' && path[i] != '/') continue;
        lstrcpynA(prefix, path, i + 1);
        if (GetFileAttributesA(prefix) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(prefix, 0)) return 0;
    }
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int ChooseFolder(const ConfigRecord* config, const CommandLineOptions* options)
{
    if (options->FolderGiven) {
        if (!GivenInstallFolder(InstallFolder, sizeof(InstallFolder), options->Folder)) return 0;
    } else {
        DefaultInstallFolder(config);
        ProposeEarlierFolder(config);
    }
    return InstallFolderFits(InstallFolder, config) && CreateFolderPath(InstallFolder);
}

}  // namespace

int RunSilentInstall(const ConfigRecord* config, const CommandLineOptions* options)
{
    InstallState.Silent = 1;
    // A configuration block damaged in the file deciphers to noise: the
    // setup is as unusable as a truncated one.
    if (ConfigBlockFault(config) || ArchiveOpen(0) == INVALID_FILE_HANDLE) return EXIT_DAMAGED;
    LoadInstallSettings();
    int code = EXIT_FOLDER_REFUSED;
    if (ChooseFolder(config, options)) {
        if (RunSilentInstallWorker(config) != 1)
            RollBackInstall(config, 0);
        code = InstallState.ExitCode;
    }
    ArchiveClose(ArchiveReadHandle);
    return code;
}

/*
 * Writes and reads this product's entry below the machine's uninstall key. WriteUninstallEntry
 * first derives the key path from the product name and gives up if that fails. It then sets each
 * value through SetMachineValue, which creates or opens the key, sets one value and closes the key
 * again, so one failed value does not stop the others. ReadUninstallValue opens the same key for
 * querying only and reads one text value into the caller's buffer.
 */
#include "install/registration.h"

#include <windows.h>

#include "install/path_rules.h"
#include "text/text.h"

namespace {

// Publisher and link used when the settings leave theirs empty.
const char PUBLISHER_NAME[] = "Pinemarsh Digital Media";
const char PUBLISHER_URL[] = "https://www.pinemarsh.example/";

// Creates or opens keyPath below HKEY_LOCAL_MACHINE and sets the value
// name. Returns 1 on success.
int SetMachineValue(const char* keyPath, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    DWORD disposition;
    // Creates any missing levels of keyPath, so the first value written also makes the product's
    // key.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, 0, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, 0, &key,
                        &disposition) != ERROR_SUCCESS)
        return 0;
    LONG status = RegSetValueExA(key, name, 0, type, (const BYTE*)data, size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int SetMachineString(const char* keyPath, const char* name, const char* text)
{
    // The size counts the NUL, so the stored REG_SZ ends with its terminator.
    return SetMachineValue(keyPath, name, REG_SZ, text, TextLength(text) + 1);
}

int SetMachineNumber(const char* keyPath, const char* name, DWORD number)
{
    return SetMachineValue(keyPath, name, REG_DWORD, &number, sizeof(number));
}

}  // namespace

int WriteUninstallEntry(const ConfigRecord* config, const SettingsRecord* settings, const char* folder,
                        DWORD estimatedKilobytes)
{
    char keyPath[UNINSTALL_KEY_SIZE];
    // A product name that cannot be a single key writes nothing and returns 0.
    if (!BuildUninstallKey(keyPath, sizeof(keyPath), config->ProductName)) return 0;
    SetMachineString(keyPath, "DisplayName", config->ProductName);
    // Quoted, so that a folder with spaces cannot make the system start
    // another program (C:\Program.exe for C:\Program Files\...).
    char command[UNINSTALL_COMMAND_SIZE];
    const char* uninstaller = FileListName(config, 0);
    if (uninstaller && BuildQuotedFilePath(command, sizeof(command), folder, uninstaller))
        SetMachineString(keyPath, "UninstallString", command);
    // Three more chars than the plain command, for the " /S" it appends.
    char quiet[UNINSTALL_COMMAND_SIZE + 3];
    if (uninstaller && BuildQuietUninstallCommand(quiet, sizeof(quiet), folder, uninstaller))
        SetMachineString(keyPath, "QuietUninstallString", quiet);
    // One char longer than the field, so the whole field still fits with a NUL after it.
    char version[sizeof(config->ProductVersion) + 1];
    CopyText(version, sizeof(version), config->ProductVersion);
    SetMachineString(keyPath, "DisplayVersion", version);
    char icon[FILE_PATH_SIZE];
    if (BuildDisplayIconPath(icon, sizeof(icon), folder, config, settings->DisplayIcon))
        SetMachineString(keyPath, "DisplayIcon", icon);
    SetMachineString(keyPath, "InstallLocation", folder);
    SetMachineNumber(keyPath, "EstimatedSize", estimatedKilobytes);
    SetMachineNumber(keyPath, "NoModify", 1);
    SetMachineNumber(keyPath, "NoRepair", 1);
    SetMachineString(keyPath, "Publisher", settings->Publisher[0] ? settings->Publisher : PUBLISHER_NAME);
    // Only this last value decides the result; the earlier writes are not checked.
    return SetMachineString(keyPath, "URLInfoAbout", settings->Url[0] ? settings->Url : PUBLISHER_URL);
}

int ReadUninstallValue(const ConfigRecord* config, const char* name, char* out, int size)
{
    out[0] = 0;
    char keyPath[UNINSTALL_KEY_SIZE];
    if (!BuildUninstallKey(keyPath, sizeof(keyPath), config->ProductName)) return 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0;
    // Keeps one char free for the NUL written at out[length]; with size 128, at most 127 bytes are
    // read.
    DWORD length = size - 1;
    LONG status = RegQueryValueExA(key, name, 0, &type, (BYTE*)out, &length);
    RegCloseKey(key);
    // A value of another type, such as REG_DWORD, is treated as missing.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        out[0] = 0;
        // A value too long for out is there, and names no program of ours.
        return status == ERROR_MORE_DATA;
    }
    out[length] = 0;   // a stored value need not end with its NUL
    return 1;
}

// list, extract, config, verify: looking into archive-bearing files with the
// same core code the stub runs.
#include <algorithm>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "builder/commands.h"
#include "builder/files.h"
#include "builder/inspect.h"
#include "install/path_rules.h"
#include "install/uninstaller_rules.h"
#include "setup/config_block.h"
#include "setup/entry_names.h"
#include "setup/settings_entry.h"
#include "text/text.h"

namespace {

std::string Hex(const uint8_t* data, int32_t length)
{
    std::ostringstream out;
    for (int32_t i = 0; i < length; i++) out << std::hex << std::setw(2) << std::setfill('0') << int(data[i]);
    return out.str();
}

std::string KindName(const DirRecord& r)
{
    if (r.Kind == ENTRY_STORED) return "stored";
    if (r.Kind == ENTRY_VALUE) return "value";
    return "compressed";
}

std::string RecordName(const DirRecord& r)
{
    return std::string(r.Name, strnlen(r.Name, sizeof(r.Name)));
}

// Where the setup installs one of its entries: file i of the configuration
// block's list (MAIN is file 0, the uninstaller), in the Samples folder from
// file 10 on.
struct Installed {
    int index;
    std::string name;
    std::string folder;
};

std::string SamplesFolderName()
{
    char path[16];
    BuildSamplesFolder(path, sizeof path, "");
    return path + 1;  // past the separator
}

// The installed names of a setup's entries, by archive name; none for an
// archive without a sound configuration block.
std::map<std::string, Installed> InstalledNames(const std::string& file)
{
    std::map<std::string, Installed> installed;
    const std::vector<uint8_t> bytes = ReadWholeFile(file);
    const long at = FindConfigBlock(bytes);
    ConfigRecord block;
    if (at < 0) return installed;
    std::memcpy(&block, bytes.data() + at, sizeof block);
    if (!DecodeConfigBlock(&block) || ConfigBlockFault(&block)) return installed;
    for (int32_t i = 0; i < block.FileCount; i++) {
        const char* name = FileListName(&block, i);
        if (!name) break;
        char entry[FILE_ENTRY_NAME_SIZE];
        FormatFileEntryName(entry, i);
        installed[i == 0 ? MAIN_ENTRY_NAME : entry] = {i, name, i >= SAMPLES_FIRST_INDEX ? SamplesFolderName() : ""};
    }
    return installed;
}

// One reader for every command: complete with its decoder, too large for the stack.
ArchiveReader& Reader()
{
    static ArchiveReader reader;
    return reader;
}

ArchiveReader& OpenOrFail(const std::string& file)
{
    struct stat status;
    if (stat(file.c_str(), &status) != 0) Refuse(file + ": " + (errno == ENOENT ? "no such file" : strerror(errno)));
    if (!S_ISREG(status.st_mode)) Refuse(file + ": not a regular file");
    // The reader says only that the file did not open; the system says why.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Refuse(file + ": cannot read: " + strerror(errno));
    close(fd);
    ArchiveReader& reader = Reader();
    if (!ArchiveReaderOpen(&reader, file.c_str())) {
        if (reader.result == ARCHIVE_NO_TRAILER)
            throw CommandError{file + ": not an archive-bearing file (no directory trailer at its end; truncated or damaged?)"};
        throw CommandError{file + ": " + ArchiveResultText(reader.result)};
    }
    return reader;
}

nlohmann::ordered_json EntryJson(ArchiveReader& reader, const DirRecord& r,
                                 const std::map<std::string, Installed>& installed)
{
    nlohmann::ordered_json e;
    e["name"] = RecordName(r);
    e["kind"] = KindName(r);
    e["xor"] = r.XorKey;
    if (const auto found = installed.find(RecordName(r)); found != installed.end()) {
        e["installed_name"] = found->second.name;
        e["folder"] = found->second.folder;
    }
    if (r.Kind == ENTRY_VALUE) {
        uint8_t value[VALUE_MAX_LENGTH];
        int32_t length = 0;
        ArchiveReaderReadValue(&reader, RecordName(r).c_str(), value, &length);
        e["value_hex"] = Hex(value, length);
        return e;
    }
    e["data_offset"] = int32_t(r.DataOffset);
    e["stored_size"] = int32_t(r.StoredSize);
    e["unpacked_size"] = int32_t(r.UnpackedSize);
    e["placeholder_offset"] = int32_t(r.PlaceholderOffset);
    return e;
}

void List(const std::string& file, bool json)
{
    ArchiveReader& reader = OpenOrFail(file);
    const std::map<std::string, Installed> installed = InstalledNames(file);
    if (json) {
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (int32_t i = 0; i < reader.count; i++)
            entries.push_back(EntryJson(reader, *ArchiveReaderRecordAt(&reader, i), installed));
        // Names in a damaged or hostile file need not be UTF-8: shown replaced.
        std::cout << nlohmann::ordered_json{{"entries", entries}}.dump(1, ' ', false,
                                                                         nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
    } else {
        std::printf("%-15s %-10s %4s %10s %10s %10s %11s  %s\n", "name", "kind", "xor", "offset", "stored", "unpacked",
                    "placeholder", "installed as");
        for (int32_t i = 0; i < reader.count; i++) {
            const DirRecord& r = *ArchiveReaderRecordAt(&reader, i);
            if (r.Kind == ENTRY_VALUE) {
                uint8_t value[VALUE_MAX_LENGTH];
                int32_t length = 0;
                ArchiveReaderReadValue(&reader, RecordName(r).c_str(), value, &length);
                std::printf("%-15s %-10s %4d value %s\n", RecordName(r).c_str(), "value", r.XorKey, Hex(value, length).c_str());
            } else {
                const auto found = installed.find(RecordName(r));
                const std::string as = found == installed.end() ? ""
                                       : found->second.folder.empty()
                                           ? found->second.name
                                           : found->second.folder + "\\" + found->second.name;
                std::printf("%-15s %-10s %4d %10d %10d %10d %11d  %s\n", RecordName(r).c_str(), KindName(r).c_str(),
                            r.XorKey, r.DataOffset, r.StoredSize, r.UnpackedSize, r.PlaceholderOffset, as.c_str());
            }
        }
    }
    ArchiveReaderClose(&reader);
}

// One file extract writes: the entry, and where it goes inside the target.
struct Extraction {
    std::string entry;
    std::string folder;  // "" or the Samples folder
    std::string name;
    bool installed;      // name is the installed name, not the archive name
    bool uninstaller;    // written as install mode writes it, not as MAIN alone
};

// One writer for the uninstaller: its directory is too large for the stack.
ArchiveWriter& Writer()
{
    static ArchiveWriter writer;
    return writer;
}

// Writes one extraction inside out, never outside it: the name must be a
// plain file name, and the Samples folder is never reached through a link.
// Installed names must pass the stub's own rule, as they would to install.
void ExtractOne(ArchiveReader& reader, const std::string& file, const OutputDirectory& out, const Extraction& x)
{
    if (!IsSafeOutputName(x.name) || (x.installed && !IsPlainFileName(x.name.c_str())))
        Refuse(file + ": " + (x.installed ? "installed" : "entry") + " name " + x.name + " is not a plain file name");
    std::unique_ptr<OutputDirectory> folder;
    if (!x.folder.empty()) folder = std::make_unique<OutputDirectory>(out, x.folder);
    const OutputDirectory& into = folder ? *folder : out;
    PartialFile partial(into, x.name);
    ArchiveWriter& writer = Writer();
    const bool written = x.uninstaller ? WriteUninstaller(&reader, &writer, partial.ReopenPath().c_str())
                                       : ArchiveReaderExtractToFile(&reader, x.entry.c_str(), partial.ReopenPath().c_str());
    if (!written) {
        const ArchiveResult result = x.uninstaller && writer.result != ARCHIVE_OK ? writer.result : reader.result;
        const std::string cause =
            result == ARCHIVE_OPEN_FAILED ? "the output file cannot be created" : ArchiveResultText(result);
        Refuse(file + ": entry " + x.entry + " cannot be extracted to " + into.PathOf(x.name) + ": " + cause);
    }
    partial.Publish();
}

// What extract writes: the named entries (an archive name wins over an
// installed name), every entry by its archive name, or with all the
// installed tree as the setup lays it out.
std::vector<Extraction> PlanExtraction(ArchiveReader& reader, const std::string& file,
                                       const std::vector<std::string>& names, bool all)
{
    const std::map<std::string, Installed> installed = InstalledNames(file);
    std::vector<Extraction> plan;
    if (all) {
        if (!names.empty()) Refuse("extract: name entries or give --all, not both");
        if (installed.empty()) Refuse(file + ": no sound configuration block, so no installed names to lay out");
        for (const auto& [entry, where] : installed) {
            if (!ArchiveReaderFind(&reader, entry.c_str(), FIND_ENTRIES)) Refuse(file + ": no entry named " + entry);
            plan.push_back({entry, where.folder, where.name, true, where.index == 0});
        }
        return plan;
    }
    if (names.empty()) {
        for (int32_t i = 0; i < reader.count; i++) {
            const std::string name = RecordName(*ArchiveReaderRecordAt(&reader, i));
            plan.push_back({name, "", name, false, false});
        }
        return plan;
    }
    for (const std::string& name : names) {
        if (ArchiveReaderFind(&reader, name.c_str(), FIND_ENTRIES | FIND_VALUES)) {
            plan.push_back({name, "", name, false, false});
            continue;
        }
        const auto found = std::find_if(installed.begin(), installed.end(), [&name](const auto& entry) {
            return EqualNoCase(entry.second.name.c_str(), name.c_str());
        });
        if (found == installed.end() || !ArchiveReaderFind(&reader, found->first.c_str(), FIND_ENTRIES))
            Refuse(file + ": no entry named " + name + " and no file installed under that name");
        plan.push_back({found->first, "", found->second.name, true, found->second.index == 0});
    }
    return plan;
}

void Extract(const std::string& file, const std::string& directory, const std::vector<std::string>& names, bool all)
{
    ArchiveReader& reader = OpenOrFail(file);
    const std::vector<Extraction> plan = PlanExtraction(reader, file, names, all);
    const OutputDirectory out(directory, true);
    for (const Extraction& x : plan) ExtractOne(reader, file, out, x);
    ArchiveReaderClose(&reader);
}

// The settings entry as the stub would read it: what it carries, or its
// defaults when the setup has none or one the stub cannot read.
nlohmann::ordered_json SettingsJson(const std::string& file)
{
    const char* state = "none";
    SettingsRecord settings;
    ClearSettings(&settings);
    ArchiveReader& reader = Reader();
    if (ArchiveReaderOpen(&reader, file.c_str())) {
        const DirRecord* record = ArchiveReaderFind(&reader, SETTINGS_ENTRY_NAME, FIND_ENTRIES);
        if (record && record->UnpackedSize >= 0) {
            std::vector<uint8_t> data(SETTINGS_MAX_SIZE);
            const int32_t room = std::min<int32_t>(record->UnpackedSize, SETTINGS_MAX_SIZE);
            const bool read = ArchiveReaderExtractToMemory(&reader, SETTINGS_ENTRY_NAME, data.data(), room) &&
                              ReadSettingsRecord(data.data(), room, &settings);
            state = read ? "read" : "unreadable";
        }
        ArchiveReaderClose(&reader);
    }
    nlohmann::ordered_json keep = nlohmann::ordered_json::array();
    for (int i = 0; i < SETTINGS_MAX_FILES; i++)
        if (settings.KeepExisting >> i & 1) keep.push_back(i);
    return {
        {"entry", state},
        {"publisher", settings.Publisher},
        {"url", settings.Url},
        {"display_icon", settings.DisplayIcon},
        {"copyright", settings.Copyright},
        {"shortcut_scope", settings.AllUsersShortcuts ? "all-users" : "user"},
        {"keep_existing", keep},
    };
}

void Config(const std::string& file)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(file);
    long at = FindConfigBlock(bytes);
    if (at < 0) throw CommandError{file + ": no configuration block (marker \"3U3G\" with a valid length) found"};
    ConfigRecord block;
    std::memcpy(&block, bytes.data() + at, sizeof(block));
    if (!DecodeConfigBlock(&block)) throw CommandError{file + ": configuration block cannot be deciphered"};
    // A damaged block deciphers to noise that is no UTF-8: shown replaced.
    nlohmann::ordered_json json = ConfigJson(block);
    json["settings"] = SettingsJson(file);
    std::cout << json.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    if (const char* fault = ConfigBlockFault(&block))
        throw CommandError{file + ": configuration block is damaged: " + fault};
}

bool IsImageEntry(const std::string& name)
{
    for (const char* image : ImageEntryNames)
        if (EqualNoCase(name.c_str(), image)) return true;
    return false;
}

void Verify(const std::string& file)
{
    ArchiveReader& reader = OpenOrFail(file);
    const std::vector<uint8_t> bytes = ReadWholeFile(file);
    bool sound = true;
    auto report = [&sound](const std::string& name, const std::string& kind, const std::string& problem) {
        std::printf("%-15s %-10s %s\n", name.c_str(), kind.c_str(), problem.empty() ? "ok" : problem.c_str());
        sound = sound && problem.empty();
    };
    // The front ends where the first entry's data begins.
    uint64_t front = bytes.size();
    const DirRecord* main = ArchiveReaderFind(&reader, "MAIN", FIND_ENTRIES);
    for (int32_t i = 0; i < reader.count; i++) {
        const DirRecord& r = *ArchiveReaderRecordAt(&reader, i);
        std::string problem = VerifyEntry(&reader, r);
        if (problem.empty() && r.Kind != ENTRY_VALUE && IsImageEntry(RecordName(r))) problem = VerifyImageEntry(&reader, r);
        // The uninstaller is written from MAIN: its block must be sound too.
        if (problem.empty() && &r == main && r.Kind == ENTRY_STORED && r.PlaceholderOffset >= 0)
            problem = VerifyConfigBlock(bytes, static_cast<long>(r.DataOffset) + r.PlaceholderOffset);
        if (r.Kind != ENTRY_VALUE && r.DataOffset >= 0 && static_cast<uint64_t>(r.DataOffset) < front) front = r.DataOffset;
        report(RecordName(r), KindName(r), problem);
    }
    // A setup program's front is the stub with its own block, where MAIN
    // holds it (its marker may be what was damaged).
    long block = FindConfigBlock(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(front)));
    if (block < 0 && main && main->PlaceholderOffset >= 0) block = main->PlaceholderOffset;
    if (block >= 0) report("(front)", "config", VerifyConfigBlock(bytes, block));
    bool present = false;
    const std::string integrity = VerifyIntegrity(&reader, &present);
    if (present)
        report("(integrity)", "crc32", integrity);
    else
        std::printf("%-15s %-10s %s\n", "(integrity)", "none", "no integrity value (made by an older mksetup)");
    if (const std::string signature = SignatureText(&reader); !signature.empty())
        std::printf("%-15s %-10s %s\n", "(signature)", "pe", signature.c_str());
    // A whole uninstaller in MAIN is written as it is: it must stand on its own.
    if (main && main->Kind == ENTRY_STORED && main->DataOffset >= 0 && main->StoredSize >= 0 &&
        uint64_t(main->DataOffset) + uint64_t(main->StoredSize) <= bytes.size()) {
        const std::vector<uint8_t> stored(bytes.begin() + main->DataOffset,
                                          bytes.begin() + main->DataOffset + main->StoredSize);
        const int32_t head = int32_t(std::min<size_t>(stored.size(), ARCHIVE_HEAD_SIZE));
        if (IsWholeUninstaller(stored.data(), head, uint32_t(stored.size()))) {
            std::string signature;
            report("(uninstaller)", "whole", VerifyWholeUninstaller(stored, &signature));
            if (!signature.empty()) std::printf("%-15s %-10s %s\n", "(uninstaller)", "pe", signature.c_str());
        }
    }
    ArchiveReaderClose(&reader);
    if (!sound) throw CommandError{file + ": damaged entries (see above)"};
}

}  // namespace

void AddInspectCommands(CLI::App& app)
{
    static std::string file, directory;
    static std::vector<std::string> names;
    static bool json = false, all = false;

    auto* list = app.add_subcommand("list", "List the entries of an archive-bearing file in order of addition");
    list->add_option("FILE", file, "Setup program or other archive-bearing file")->required();
    list->add_flag("--json", json, "Print {\"entries\":[...]} as JSON");
    list->callback([] { List(file, json); });

    auto* extract = app.add_subcommand("extract", "Write entries (all, or the named ones) to DIR/NAME");
    extract->add_option("FILE", file, "Setup program or other archive-bearing file")->required();
    extract->add_option("-C,--directory", directory, "Directory to write into")->required();
    extract->add_option("NAME", names,
                        "Entries to extract, by archive name or by installed name (an archive name wins); default: "
                        "every entry by its archive name");
    extract->add_flag("--all", all,
                      "Write the installed tree instead: every file under its installed name, the Samples folder, "
                      "and the uninstaller as install mode writes it");
    extract->callback([] { Extract(file, directory, names, all); });

    auto* config = app.add_subcommand("config", "Print the configuration block of a setup program");
    config->add_option("FILE", file, "Setup program")->required();
    config->add_flag("--json", json, "Print as JSON (the only format)");
    config->callback([] { Config(file); });

    auto* verify = app.add_subcommand("verify", "Check that every entry can be read and decoded to its size");
    verify->add_option("FILE", file, "Setup program or other archive-bearing file")->required();
    verify->callback([] { Verify(file); });
}

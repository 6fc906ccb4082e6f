// list, extract, config, verify: looking into archive-bearing files with the
// same core code the stub runs.
#include <algorithm>
#include <errno.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "builder/commands.h"
#include "builder/files.h"
#include "builder/inspect.h"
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
    ArchiveReader& reader = Reader();
    if (!ArchiveReaderOpen(&reader, file.c_str())) {
        if (reader.result == ARCHIVE_NO_TRAILER)
            throw CommandError{file + ": not an archive-bearing file (no directory trailer at its end; truncated or damaged?)"};
        throw CommandError{file + ": " + ArchiveResultText(reader.result)};
    }
    return reader;
}

nlohmann::ordered_json EntryJson(ArchiveReader& reader, const DirRecord& r)
{
    nlohmann::ordered_json e;
    e["name"] = RecordName(r);
    e["kind"] = KindName(r);
    e["xor"] = r.XorKey;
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
    if (json) {
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (int32_t i = 0; i < reader.count; i++) entries.push_back(EntryJson(reader, *ArchiveReaderRecordAt(&reader, i)));
        std::cout << nlohmann::ordered_json{{"entries", entries}}.dump(1) << "\n";
    } else {
        std::printf("%-15s %-10s %4s %10s %10s %10s %11s\n", "name", "kind", "xor", "offset", "stored", "unpacked",
                    "placeholder");
        for (int32_t i = 0; i < reader.count; i++) {
            const DirRecord& r = *ArchiveReaderRecordAt(&reader, i);
            if (r.Kind == ENTRY_VALUE) {
                uint8_t value[VALUE_MAX_LENGTH];
                int32_t length = 0;
                ArchiveReaderReadValue(&reader, RecordName(r).c_str(), value, &length);
                std::printf("%-15s %-10s %4d value %s\n", RecordName(r).c_str(), "value", r.XorKey, Hex(value, length).c_str());
            } else {
                std::printf("%-15s %-10s %4d %10d %10d %10d %11d\n", RecordName(r).c_str(), KindName(r).c_str(), r.XorKey,
                            r.DataOffset, r.StoredSize, r.UnpackedSize, r.PlaceholderOffset);
            }
        }
    }
    ArchiveReaderClose(&reader);
}

void Extract(const std::string& file, const std::string& directory, const std::vector<std::string>& names)
{
    ArchiveReader& reader = OpenOrFail(file);
    std::vector<std::string> wanted = names;
    if (wanted.empty())
        for (int32_t i = 0; i < reader.count; i++) wanted.push_back(RecordName(*ArchiveReaderRecordAt(&reader, i)));
    for (const std::string& name : wanted)
        if (!ArchiveReaderFind(&reader, name.c_str(), FIND_ENTRIES | FIND_VALUES))
            throw CommandError{file + ": no entry named " + name};
    const OutputDirectory out(directory, true);
    for (const std::string& name : wanted) {
        if (!IsSafeOutputName(name)) throw CommandError{file + ": entry name " + name + " is not a plain file name"};
        PartialFile partial(out, name);
        if (!ArchiveReaderExtractToFile(&reader, name.c_str(), partial.ReopenPath().c_str())) {
            const std::string cause = reader.result == ARCHIVE_OPEN_FAILED ? "the output file cannot be created"
                                                                           : ArchiveResultText(reader.result);
            throw CommandError{file + ": entry " + name + " cannot be extracted to " + out.PathOf(name) + ": " + cause};
        }
        partial.Publish();
    }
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
    ArchiveReaderClose(&reader);
    if (!sound) throw CommandError{file + ": damaged entries (see above)"};
}

}  // namespace

void AddInspectCommands(CLI::App& app)
{
    static std::string file, directory;
    static std::vector<std::string> names;
    static bool json = false;

    auto* list = app.add_subcommand("list", "List the entries of an archive-bearing file in order of addition");
    list->add_option("FILE", file, "Setup program or other archive-bearing file")->required();
    list->add_flag("--json", json, "Print {\"entries\":[...]} as JSON");
    list->callback([] { List(file, json); });

    auto* extract = app.add_subcommand("extract", "Write entries (all, or the named ones) to DIR/NAME");
    extract->add_option("FILE", file, "Setup program or other archive-bearing file")->required();
    extract->add_option("-C,--directory", directory, "Directory to write into")->required();
    extract->add_option("NAME", names, "Entries to extract (default: all)");
    extract->callback([] { Extract(file, directory, names); });

    auto* config = app.add_subcommand("config", "Print the configuration block of a setup program");
    config->add_option("FILE", file, "Setup program")->required();
    config->add_flag("--json", json, "Print as JSON (the only format)");
    config->callback([] { Config(file); });

    auto* verify = app.add_subcommand("verify", "Check that every entry can be read and decoded to its size");
    verify->add_option("FILE", file, "Setup program or other archive-bearing file")->required();
    verify->callback([] { Verify(file); });
}

#include "builder/manifest.h"

#include <string.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <toml++/toml.h>

#include "archive/archive.h"
#include "builder/commands.h"
#include "builder/files.h"
#include "builder/stub_resources.h"
#include "install/path_rules.h"
#include "setup/entry_names.h"
#include "text/text.h"
#include "ui/image_rules.h"

namespace fs = std::filesystem;

namespace {

// The manifest being read: where its problems are reported and where its
// relative sources are looked up.
struct Source {
    std::string path;
    fs::path directory;
    const std::vector<std::string>& searchDirs;
};

// "file:line:column: key", at region when the parser recorded it.
std::string Where(const Source& source, const toml::source_region& region, const std::string& key)
{
    std::string at = source.path;
    if (region.begin) at += ":" + std::to_string(region.begin.line) + ":" + std::to_string(region.begin.column);
    return at + ": " + key;
}

[[noreturn]] void RefuseAt(const Source& source, const toml::source_region& region, const std::string& key,
                           const std::string& what)
{
    Refuse(Where(source, region, key) + ": " + what);
}

std::string TextProblem(const std::string& text)
{
    for (unsigned char c : text) {
        if (c >= 0x80) return "holds a non-ASCII character (the stub shows ANSI text)";
        if (c < 0x20 || c == 0x7F) return "holds a control character";
    }
    return "";
}

std::string Lower(std::string s)
{
    for (char& c : s) c = LowerAscii(c);
    return s;
}

// Records the archive holds besides the files: "MAIN", the eight images,
// the settings entry (counted whether or not a setup carries it) and the
// integrity value.
const int FIXED_RECORDS = 1 + IMAGE_ENTRY_COUNT + 1 + 1;

// Why name cannot be installed as a file on Windows, or "" when it can.
std::string FileNameProblem(const std::string& name)
{
    if (name.empty()) return "is empty";
    if (name == "." || name == "..") return "is not a plain file name";
    if (name.size() > 255) return "is longer than the 255 characters Windows allows";
    for (unsigned char c : name) {
        if (c == '/' || c == '\\') return "is not a plain file name (it holds a path separator)";
        if (c < 0x20 || c == 0x7F) return "holds a control character";
        if (c >= 0x80) return "holds a non-ASCII character (the stub writes ANSI names)";
        if (strchr("<>:\"|?*", c)) return std::string("holds the character ") + char(c) + ", which Windows forbids";
    }
    if (name.back() == '.' || name.back() == ' ') return "ends in a dot or space, which Windows drops";
    // Every other reason the stub has to refuse a name is ruled out above.
    if (!IsPlainFileName(name.c_str())) return "is a reserved device name on Windows";
    return "";
}

// Why text cannot serve as a wsprintfA format with the product name as its
// only argument, or "" when it can ("%s" at most once, "%%" for a percent).
std::string FormatProblem(const std::string& text)
{
    int conversions = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 == text.size()) return "ends with a lone %";
        const char next = text[++i];
        if (next == '%') continue;
        if (next != 's') return std::string("holds the conversion %") + next + "; only %s (the product name) is allowed";
        if (++conversions > 1) return "holds %s more than once; the product name is its only argument";
    }
    return "";
}

// One table of the manifest (or the root, with an empty name), read key by
// key; every refusal points at the offending value, or at the table when
// the value is missing.
class Table {
public:
    Table(const Source& source, const toml::table* table, std::string name)
        : source_(source), table_(table), name_(std::move(name))
    {
    }

    bool Present() const { return table_ != nullptr; }
    const toml::node* Get(const char* key) const { return table_ ? table_->get(key) : nullptr; }
    std::string Key(const std::string& key) const { return name_.empty() ? key : name_ + "." + key; }

    // "file:line:column: table.key" of the key's value, or of the table
    // when the value is missing.
    std::string Where(const std::string& key) const
    {
        const toml::node* node = Get(key.c_str());
        return ::Where(source_, node ? node->source() : table_ ? table_->source() : toml::source_region{}, Key(key));
    }

    [[noreturn]] void Fail(const std::string& key, const std::string& what) const
    {
        Refuse(Where(key) + ": " + what);
    }

    // Keys the table may hold; anything else is most likely a typing error.
    void CheckKeys(const std::vector<std::string>& known) const
    {
        if (!table_) return;
        for (auto&& [key, node] : *table_) {
            bool found = false;
            std::string allowed;
            for (const std::string& k : known) {
                found = found || key.str() == k;
                allowed += (allowed.empty() ? "" : ", ") + k;
            }
            if (!found)
                RefuseAt(source_, key.source(), Key(std::string(key.str())),
                         "unknown key; " + (name_.empty() ? std::string("the manifest") : name_) + " takes " + allowed);
        }
    }

    // The named sub-table, or none when it is not there.
    const toml::table* Section(const char* key) const
    {
        const toml::node* node = Get(key);
        if (node && !node->is_table()) Fail(key, "must be a table ([" + Key(key) + "])");
        return node ? node->as_table() : nullptr;
    }

    // An optional string into a fixed field of the block, which keeps one
    // byte for the NUL.
    std::string Text(const char* key, const std::string& fallback, char* field, size_t width) const
    {
        std::string text = fallback;
        if (const toml::node* node = Get(key)) {
            if (!node->is_string()) Fail(key, "must be a string");
            text = node->as_string()->get();
        }
        const std::string problem = TextProblem(text);
        if (!problem.empty()) Fail(key, problem);
        if (text.size() > width - 1)
            Fail(key, std::to_string(text.size()) + " characters; at most " + std::to_string(width - 1) + " fit");
        memset(field, 0, width);
        memcpy(field, text.data(), text.size());
        return text;
    }

    bool Flag(const char* key, bool fallback) const
    {
        const toml::node* node = Get(key);
        if (!node) return fallback;
        if (!node->is_boolean()) Fail(key, "must be true or false");
        return node->as_boolean()->get();
    }

    // A COLORREF: 0x00BBGGRR as an integer, or "#RRGGBB" as a web colour.
    uint32_t Colour(const char* key, uint32_t fallback) const
    {
        const toml::node* node = Get(key);
        if (!node) return fallback;
        if (node->is_integer()) {
            const int64_t v = node->as_integer()->get();
            if (v < 0 || v > 0xFFFFFF) Fail(key, "a COLORREF lies in 0x000000..0xFFFFFF (0xBBGGRR)");
            return uint32_t(v);
        }
        if (node->is_string()) {
            const std::string s = node->as_string()->get();
            if (s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                const uint32_t rgb = uint32_t(std::stoul(s.substr(1), nullptr, 16));
                return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
            }
        }
        Fail(key, "give a colour as \"#RRGGBB\" or as a COLORREF integer 0xBBGGRR");
    }

    // A name that also serves as a file or folder name on Windows.
    void CheckPlainName(const std::string& key, const std::string& name) const
    {
        const std::string problem = FileNameProblem(name);
        if (!problem.empty()) Fail(key, "\"" + name + "\" " + problem);
    }

    // The path of an existing regular file: absolute as given, else beside
    // the manifest, else in each search directory in order.
    ManifestSource ResolveSource(const char* key, const std::string& given) const
    {
        std::vector<fs::path> candidates;
        const fs::path path(given);
        if (path.is_absolute()) {
            candidates.push_back(path);
        } else {
            candidates.push_back(source_.directory / path);
            for (const std::string& dir : source_.searchDirs) candidates.push_back(fs::path(dir) / path);
        }
        for (const fs::path& candidate : candidates) {
            std::error_code error;
            const fs::file_status status = fs::status(candidate, error);
            if (status.type() == fs::file_type::not_found) continue;
            if (error) Fail(key, candidate.string() + ": " + error.message());
            if (!fs::is_regular_file(status)) Fail(key, candidate.string() + " is not a regular file");
            return {candidate.string(), Where(key)};
        }
        std::string looked;
        for (const fs::path& candidate : candidates)
            looked += (looked.empty() ? "" : ", ") + candidate.parent_path().string();
        Fail(key, "source file " + given + " not found (looked in " + looked + ")");
    }

private:
    const Source& source_;
    const toml::table* table_;
    std::string name_;
};

// [product]: the names, texts and colours of the configuration block.
// Returns the product name.
std::string ReadProduct(const Table& product, ConfigRecord& c)
{
    product.CheckKeys({"name", "version", "folder", "subfolder", "window_class", "samples_noun", "progress_caption",
                       "background_color", "gradient_end_color", "title", "subtitle", "footer", "publisher", "url",
                       "display_icon", "copyright"});
    if (!product.Get("name")) product.Fail("name", "missing; every product needs a name");
    const std::string name = product.Text("name", "", c.ProductName, sizeof c.ProductName);
    product.CheckPlainName("name", name);  // it names shortcuts and the uninstall key
    const std::string version = product.Text("version", "1.0", c.ProductVersion, sizeof c.ProductVersion);
    uint16_t numbers[4];
    if (!NumericVersion(version, numbers))
        product.Fail("version", "\"" + version + "\": a part is larger than 65535, the most a Windows version holds");
    const std::string folder = product.Text("folder", name, c.FolderName, sizeof c.FolderName);
    product.CheckPlainName("folder", folder);
    const std::string subfolder = product.Text("subfolder", "", c.SubFolderName, sizeof c.SubFolderName);
    if (!subfolder.empty()) product.CheckPlainName("subfolder", subfolder);
    // No class unless the manifest names one: a guess could close programs of
    // another product, or the setup's own windows.
    const std::string windowClass = product.Text("window_class", "", c.AppWindowClass, sizeof c.AppWindowClass);
    if (product.Get("window_class") && !IsClosableWindowClass(windowClass.c_str()))
        product.Fail("window_class", "\"" + windowClass + "\" cannot be asked to close: give the class of the product's "
                                     "main window, not empty, not the setup's own " + SETUP_WINDOW_CLASS + " or " +
                                     UNINSTALL_WINDOW_CLASS + ", not a system class starting with #");
    product.Text("samples_noun", "", c.SamplesNoun, sizeof c.SamplesNoun);
    product.Text("title", "", c.TitleText, sizeof c.TitleText);
    product.Text("subtitle", "", c.SubtitleText, sizeof c.SubtitleText);
    product.Text("footer", "", c.FooterText, sizeof c.FooterText);
    const std::string caption =
        product.Text("progress_caption", "Installing %s", c.ProgressCaptionFormat, sizeof c.ProgressCaptionFormat);
    if (const std::string p = FormatProblem(caption); !p.empty()) product.Fail("progress_caption", p);
    c.BackgroundColor = product.Colour("background_color", BAND_BLUE);
    c.GradientEndColor = product.Colour("gradient_end_color", 0x00FFFFFF);
    return name;
}

// [shortcuts]: the uninstaller's shortcut name, Desktop and Startup.
void ReadShortcuts(const Table& shortcuts, const std::string& productName, ConfigRecord& c)
{
    shortcuts.CheckKeys({"uninstall", "desktop", "startup", "startup_arguments", "scope"});
    const std::string uninstall =
        shortcuts.Text("uninstall", "Uninstall %s", c.UninstallShortcutFormat, sizeof c.UninstallShortcutFormat);
    if (const std::string p = FormatProblem(uninstall); !p.empty()) shortcuts.Fail("uninstall", p);
    char uninstallName[sizeof c.UninstallShortcutFormat + sizeof c.ProductName];
    FormatText(uninstallName, sizeof uninstallName, uninstall.c_str(), productName.c_str());
    const std::string problem = FileNameProblem(uninstallName);
    if (!problem.empty())
        shortcuts.Fail("uninstall", "filled in, \"" + std::string(uninstallName) + "\" " + problem);
    c.DesktopShortcut = shortcuts.Flag("desktop", true) ? 1 : 0;
    const bool startup = shortcuts.Flag("startup", false);
    const std::string arguments =
        shortcuts.Text("startup_arguments", "", c.StartupArguments, sizeof c.StartupArguments);
    if (!arguments.empty() && arguments[0] == '|')
        shortcuts.Fail("startup_arguments", "must not start with |; set shortcuts.startup = false instead");
    if (!startup) {
        if (!arguments.empty()) shortcuts.Fail("startup_arguments", "given, but shortcuts.startup is false");
        strcpy(c.StartupArguments, "|");
    }
}

// [[files]]: the install order, file 0 the uninstaller made from the stub.
void ReadFiles(const Source& source, const Table& root, Manifest& m)
{
    const toml::node* filesNode = root.Get("files");
    if (!filesNode || !filesNode->is_array())
        root.Fail("files", "missing; list the uninstaller and the program as [[files]] tables");
    const toml::array& files = *filesNode->as_array();
    size_t listBytes = 0;
    std::set<std::string> seen[2];
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string where = "files[" + std::to_string(i) + "]";
        if (!files[i].is_table()) RefuseAt(source, files[i].source(), where, "must be a table with name and source");
        const Table entry(source, files[i].as_table(), where);
        entry.CheckKeys({"name", "source", "keep_existing"});
        const toml::node* nameNode = entry.Get("name");
        if (!nameNode) entry.Fail("name", "missing; each file needs the name it is installed under");
        if (!nameNode->is_string()) entry.Fail("name", "must be a string");
        ManifestFile file{nameNode->as_string()->get(), {}, entry.Where("name")};
        entry.CheckPlainName("name", file.name);
        const bool inSamples = i >= size_t(SAMPLES_FIRST_INDEX);
        if (!seen[inSamples].insert(Lower(file.name)).second)
            entry.Fail("name", "\"" + file.name + "\" appears twice in one folder");
        const toml::node* sourceNode = entry.Get("source");
        if (i == 0) {
            if (FindSubstringNoCase(file.name.c_str(), "uninst") == 0)
                entry.Fail("name", "the first file is the uninstaller; its name must contain \"uninst\"");
            if (!HasSuffixNoCase(file.name.c_str(), ".exe")) entry.Fail("name", "the uninstaller's name must end in .exe");
            if (sourceNode) entry.Fail("source", "the uninstaller is made from the stub; give it no source");
        } else {
            if (sourceNode && !sourceNode->is_string()) entry.Fail("source", "must be a string");
            file.source = entry.ResolveSource(sourceNode ? "source" : "name",
                                              sourceNode ? sourceNode->as_string()->get() : file.name);
        }
        if (entry.Flag("keep_existing", false)) {
            if (i == 0) entry.Fail("keep_existing", "the uninstaller is always written anew; it cannot keep an existing copy");
            if (i < size_t(SETTINGS_MAX_FILES)) m.settings.KeepExisting |= 1u << i;
        }
        listBytes += file.name.size() + 1;
        m.files.push_back(file);
    }
    if (m.files.size() < 2)
        root.Fail("files", std::to_string(m.files.size()) + " listed; the uninstaller and the main program are needed at least");
    if (m.files.size() > size_t(SAMPLES_FIRST_INDEX) && seen[0].count("samples"))
        root.Fail("files", "\"Samples\" is the folder of files 10 and later; it cannot also be a file");
    if (listBytes > size_t(FILE_LIST_SIZE))
        root.Fail("files", "the names take " + std::to_string(listBytes) +
                               " bytes of the file list (each name plus one); at most " +
                               std::to_string(FILE_LIST_SIZE) + " fit");
    if (FIXED_RECORDS + m.files.size() - 1 > size_t(ARCHIVE_MAX_RECORDS))
        root.Fail("files", std::to_string(m.files.size()) + " files need " +
                               std::to_string(FIXED_RECORDS + m.files.size() - 1) + " archive records; at most " +
                               std::to_string(ARCHIVE_MAX_RECORDS) + " fit (MAIN, the 8 images, the settings and the integrity value take " +
                               std::to_string(FIXED_RECORDS) + "), so at most " +
                               std::to_string(ARCHIVE_MAX_RECORDS - FIXED_RECORDS + 1) + " files");
    ConfigRecord& c = m.config;
    c.FileCount = int32_t(m.files.size());
    char* at = c.FileList;
    for (const ManifestFile& file : m.files) {
        memcpy(at, file.name.c_str(), file.name.size() + 1);
        at += file.name.size() + 1;
    }
}

// The longest name below `below` characters that fits, found by asking the
// rule itself so that the advice cannot drift from it.
size_t LongestFitting(size_t below, const std::function<bool(const std::string&)>& fits)
{
    size_t n = below;
    while (n > 0 && !fits(std::string(n, 'x'))) --n;
    return n;
}

// The install refuses a folder where a file's path or the uninstall command
// would not fit its buffers, before anything is written; a setup that cannot
// install into the folder it proposes on 64-bit Windows is refused here, by
// the same rule, pointing at the name that does not fit.
void CheckNamesFit(const Table& product, const Manifest& m)
{
    const ConfigRecord& c = m.config;
    const std::string folder = std::string(LONGEST_PROGRAM_FILES) + "\\" + c.FolderName;
    if (InstallFolderFits(folder.c_str(), &c)) return;
    char out[FILE_PATH_SIZE > UNINSTALL_COMMAND_SIZE ? FILE_PATH_SIZE : UNINSTALL_COMMAND_SIZE];
    char samples[FILE_PATH_SIZE];
    BuildSamplesFolder(samples, sizeof samples, folder.c_str());
    for (size_t i = 0; i < m.files.size(); ++i) {
        const ManifestFile& file = m.files[i];
        const auto fits = [&](const std::string& name) {
            return BuildInstallPath(out, FILE_PATH_SIZE, folder.c_str(), int(i), name.c_str()) != 0;
        };
        if (fits(file.name)) continue;
        Refuse(file.where + ": \"" + file.name + "\" (" + std::to_string(file.name.size()) +
               " characters) does not fit below the longest default folder, " +
               (i >= size_t(SAMPLES_FIRST_INDEX) ? std::string(samples) : folder) + ": the setup's paths hold " +
               std::to_string(FILE_PATH_SIZE - 1) + " characters, which leaves " +
               std::to_string(LongestFitting(file.name.size(), fits)) + " for this name");
    }
    const ManifestFile& uninstaller = m.files[0];
    const auto fits = [&](const std::string& name) {
        return BuildQuotedFilePath(out, UNINSTALL_COMMAND_SIZE, folder.c_str(), name.c_str()) != 0;
    };
    if (!fits(uninstaller.name))
        Refuse(uninstaller.where + ": \"" + uninstaller.name + "\" (" + std::to_string(uninstaller.name.size()) +
               " characters) does not fit the uninstall command below the longest default folder: \"" + folder +
               "\\<name>\" in quotes holds at most " + std::to_string(UNINSTALL_COMMAND_SIZE - 1) +
               " characters, which leaves " + std::to_string(LongestFitting(uninstaller.name.size(), fits)) +
               " for the uninstaller's name");
    product.Fail("folder", "\"" + folder + "\" leaves no room for the files' paths");
}

// Shortcuts need no such check: below the longest Programs folder (that of
// a 20-character user name) a shortcut in the longest folder and sub-folder
// the block carries, with the longest name, still fits a Windows path
// (MAX_PATH, the link's save path included).
constexpr char LONGEST_PROGRAMS_FOLDER[] =
    "C:\\Users\\TwentyCharactersLong\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
static_assert(sizeof LONGEST_PROGRAMS_FOLDER + sizeof(ConfigRecord::FolderName) + sizeof(ConfigRecord::SubFolderName) +
                      SHORTCUT_NAME_SIZE + sizeof ".lnk" <= 260,
              "a shortcut path can pass MAX_PATH: check the Start-menu names against it");

const char* PlaceName(int place)
{
    return place == SHORTCUT_DESKTOP ? "Desktop" : place == SHORTCUT_STARTUP ? "Startup" : "Start-menu";
}

// Two shortcuts of one name in one folder would replace each other: the
// names the stub's own planner gives must differ, ignoring case as Windows
// does.
void CheckShortcutNames(const Manifest& m)
{
    const ConfigRecord& c = m.config;
    std::map<std::pair<int, std::string>, size_t> taken;
    for (size_t i = 0; i < m.files.size(); ++i) {
        ShortcutPlan plan[MAX_FILE_SHORTCUTS];
        const int count = PlanFileShortcuts(plan, int(i), m.files[i].name.c_str(), c.ProductName,
                                            c.UninstallShortcutFormat, c.DesktopShortcut != 0,
                                            c.StartupArguments[0] != '|');
        for (int k = 0; k < count; ++k) {
            const auto [at, fresh] = taken.emplace(std::make_pair(plan[k].place, Lower(plan[k].name)), i);
            if (fresh) continue;
            const ManifestFile& other = m.files[at->second];
            // The uninstaller's shortcut is named by shortcuts.uninstall, not by its file.
            const char* rename = at->second == 0 ? "give shortcuts.uninstall another text or this file another name"
                                                 : "give one of the files another name";
            Refuse(m.files[i].where + ": \"" + m.files[i].name + "\" gets the " + PlaceName(plan[k].place) +
                   " shortcut \"" + plan[k].name + "\", as does \"" + other.name + "\" at " + other.where +
                   "; one would replace the other: " + rename);
        }
    }
}

// The keys carried by the settings entry; keep_existing is read with the files.
void ReadSettings(const Table& product, const Table& shortcuts, Manifest& m)
{
    SettingsRecord& s = m.settings;
    product.Text("publisher", "", s.Publisher, sizeof s.Publisher);
    product.Text("url", "", s.Url, sizeof s.Url);
    product.Text("copyright", "", s.Copyright, sizeof s.Copyright);
    const std::string icon = product.Text("display_icon", "", s.DisplayIcon, sizeof s.DisplayIcon);
    if (!icon.empty()) {
        bool listed = false;
        for (const ManifestFile& file : m.files) listed = listed || file.name == icon;
        if (!listed) product.Fail("display_icon", "\"" + icon + "\" is not the name of one of the files");
    }
    char scope[16];
    const std::string given = shortcuts.Text("scope", "user", scope, sizeof scope);
    if (given != "user" && given != "all-users")
        shortcuts.Fail("scope", "\"" + given + "\": give \"user\" (the current user's folders) or \"all-users\"");
    s.AllUsersShortcuts = given == "all-users" ? 1 : 0;
    SettingsRecord cleared;
    ClearSettings(&cleared);
    m.hasSettings = memcmp(&s, &cleared, sizeof s) != 0;
}

// [images]: artwork that replaces the defaults, by entry name or dialog key.
void ReadImages(const Table& images, Manifest& m)
{
    std::vector<std::string> keys(ImageEntryNames, ImageEntryNames + IMAGE_ENTRY_COUNT);
    keys.push_back(DIALOG_BITMAP_KEY);
    keys.push_back(DIALOG_PALETTE_BITMAP_KEY);
    images.CheckKeys(keys);
    for (const std::string& key : keys) {
        const toml::node* node = images.Get(key.c_str());
        if (!node) continue;
        if (!node->is_string()) images.Fail(key, "must be the path of a BMP or PNG file");
        m.images[key] = images.ResolveSource(key.c_str(), node->as_string()->get());
    }
}

}  // namespace

Manifest LoadManifest(const std::string& path, const std::vector<std::string>& searchDirs)
{
    // Read as any other input, so that a missing, unreadable or looping path
    // or a directory is refused with the system's reason, not parsed as empty.
    const std::vector<uint8_t> text = ReadWholeFile(path, "manifest");
    toml::table root;
    try {
        root = toml::parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), path);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        Refuse(path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " +
               std::string(e.description()));
    }
    std::error_code error;
    const Source source{path, fs::absolute(fs::path(path), error).parent_path(), searchDirs};
    const Table top(source, &root, "");
    top.CheckKeys({"product", "shortcuts", "images", "files"});
    const toml::table* product = top.Section("product");
    if (!product) top.Fail("product", "missing; the manifest needs at least product.name and its files");

    Manifest m;
    memset(&m.config, 0, sizeof m.config);
    ClearSettings(&m.settings);
    const Table productTable(source, product, "product");
    const Table shortcuts(source, top.Section("shortcuts"), "shortcuts");
    const std::string name = ReadProduct(productTable, m.config);
    ReadShortcuts(shortcuts, name, m.config);
    ReadFiles(source, top, m);
    CheckNamesFit(productTable, m);
    CheckShortcutNames(m);
    ReadSettings(productTable, shortcuts, m);
    ReadImages(Table(source, top.Section("images"), "images"), m);
    return m;
}

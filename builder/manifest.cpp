#include "builder/manifest.h"

#include <string.h>

#include <filesystem>
#include <set>

#include <toml++/toml.h>

#include "archive/archive.h"
#include "builder/commands.h"
#include "install/path_rules.h"
#include "setup/entry_names.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const std::string& message)
{
    throw CommandError{message};
}

// Keys a table may hold; anything else is most likely a typing error.
void CheckKeys(const toml::table& table, const std::string& where, std::initializer_list<const char*> known)
{
    for (auto&& [key, node] : table) {
        bool found = false;
        for (const char* k : known) found = found || key.str() == k;
        if (!found) Refuse(where + (where.empty() ? "" : ".") + std::string(key.str()) + ": unknown key");
    }
}

const toml::table* Section(const toml::table& root, const char* name)
{
    const toml::node* node = root.get(name);
    if (!node) return nullptr;
    if (!node->is_table()) Refuse(std::string(name) + ": must be a table");
    return node->as_table();
}

std::string TextProblem(const std::string& text)
{
    for (unsigned char c : text) {
        if (c >= 0x80) return "holds a non-ASCII character (the stub shows ANSI text)";
        if (c < 0x20 || c == 0x7F) return "holds a control character";
    }
    return "";
}

// Reads an optional string into a fixed field of the block, which keeps one
// byte for the NUL.
std::string Text(const toml::table* section, const char* sectionName, const char* key, const std::string& fallback,
                 char* field, size_t width)
{
    const std::string where = std::string(sectionName) + "." + key;
    std::string text = fallback;
    if (section) {
        if (const toml::node* node = section->get(key)) {
            if (!node->is_string()) Refuse(where + ": must be a string");
            text = node->as_string()->get();
        }
    }
    const std::string problem = TextProblem(text);
    if (!problem.empty()) Refuse(where + ": " + problem);
    if (text.size() > width - 1)
        Refuse(where + " is " + std::to_string(text.size()) + " characters long; at most " +
               std::to_string(width - 1) + " fit");
    memset(field, 0, width);
    memcpy(field, text.data(), text.size());
    return text;
}

bool Flag(const toml::table* section, const char* sectionName, const char* key, bool fallback)
{
    if (!section) return fallback;
    const toml::node* node = section->get(key);
    if (!node) return fallback;
    if (!node->is_boolean()) Refuse(std::string(sectionName) + "." + key + ": must be true or false");
    return node->as_boolean()->get();
}

// A COLORREF: 0x00BBGGRR as an integer, or "#RRGGBB" as a web colour.
uint32_t Colour(const toml::table* section, const char* key, uint32_t fallback)
{
    const std::string where = std::string("product.") + key;
    if (!section) return fallback;
    const toml::node* node = section->get(key);
    if (!node) return fallback;
    if (node->is_integer()) {
        const int64_t v = node->as_integer()->get();
        if (v < 0 || v > 0xFFFFFF) Refuse(where + ": a COLORREF lies in 0x000000..0xFFFFFF (0xBBGGRR)");
        return uint32_t(v);
    }
    if (node->is_string()) {
        const std::string s = node->as_string()->get();
        if (s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            const uint32_t rgb = uint32_t(std::stoul(s.substr(1), nullptr, 16));
            return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
        }
    }
    Refuse(where + ": give a colour as \"#RRGGBB\" or as a COLORREF integer 0xBBGGRR");
}

std::string Lower(std::string s)
{
    for (char& c : s) c = char(tolower((unsigned char)c));
    return s;
}

// A name that also serves as a file or folder name (product, folders, shortcuts).
void CheckPlainName(const std::string& where, const std::string& name)
{
    const std::string problem = FileNameProblem(name);
    if (!problem.empty()) Refuse(where + " \"" + name + "\" " + problem);
}

std::string ResolveSource(const std::string& where, const std::string& source, const fs::path& manifestDir,
                          const std::vector<std::string>& searchDirs)
{
    std::vector<fs::path> candidates;
    const fs::path given(source);
    if (given.is_absolute()) {
        candidates.push_back(given);
    } else {
        candidates.push_back(manifestDir / given);
        for (const std::string& dir : searchDirs) candidates.push_back(fs::path(dir) / given);
    }
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        const fs::file_status status = fs::status(candidate, error);
        if (error || !fs::exists(status)) continue;
        if (!fs::is_regular_file(status)) Refuse(where + ": " + candidate.string() + " is not a regular file");
        return candidate.string();
    }
    std::string looked;
    for (const fs::path& candidate : candidates) looked += (looked.empty() ? "" : ", ") + candidate.parent_path().string();
    Refuse(where + ": source file " + source + " not found (looked in " + looked + ")");
}

// The keys carried by the settings entry; keep_existing is read with the files.
void LoadSettings(const toml::table* product, const toml::table* shortcuts, Manifest& m)
{
    SettingsRecord& s = m.settings;
    Text(product, "product", "publisher", "", s.Publisher, sizeof s.Publisher);
    Text(product, "product", "url", "", s.Url, sizeof s.Url);
    Text(product, "product", "copyright", "", s.Copyright, sizeof s.Copyright);
    const std::string icon = Text(product, "product", "display_icon", "", s.DisplayIcon, sizeof s.DisplayIcon);
    if (!icon.empty()) {
        bool listed = false;
        for (const ManifestFile& file : m.files) listed = listed || file.name == icon;
        if (!listed) Refuse("product.display_icon \"" + icon + "\" is not the name of one of the files");
    }
    char scope[16];
    const std::string given = Text(shortcuts, "shortcuts", "scope", "user", scope, sizeof scope);
    if (given != "user" && given != "all-users")
        Refuse("shortcuts.scope \"" + given + "\": give \"user\" (the current user's folders) or \"all-users\"");
    s.AllUsersShortcuts = given == "all-users" ? 1 : 0;
    SettingsRecord cleared;
    ClearSettings(&cleared);
    m.hasSettings = memcmp(&s, &cleared, sizeof s) != 0;
}

}  // namespace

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

Manifest LoadManifest(const std::string& path, const std::vector<std::string>& searchDirs)
{
    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        if (!fs::exists(path)) Refuse(path + ": manifest not found");
        Refuse(path + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) + ": " +
               std::string(e.description()));
    }
    CheckKeys(root, "", {"product", "shortcuts", "images", "files"});
    const toml::table* product = Section(root, "product");
    const toml::table* shortcuts = Section(root, "shortcuts");
    const toml::table* images = Section(root, "images");
    if (!product) Refuse("product: missing; the manifest needs at least product.name and its files");
    CheckKeys(*product, "product",
              {"name", "version", "folder", "subfolder", "window_class", "samples_noun", "progress_caption",
               "background_color", "gradient_end_color", "title", "subtitle", "footer", "publisher", "url",
               "display_icon", "copyright"});
    if (shortcuts)
        CheckKeys(*shortcuts, "shortcuts", {"uninstall", "desktop", "startup", "startup_arguments", "scope"});

    Manifest m;
    ConfigRecord& c = m.config;
    memset(&c, 0, sizeof c);
    ClearSettings(&m.settings);

    if (!product->get("name")) Refuse("product.name: missing");
    const std::string name = Text(product, "product", "name", "", c.ProductName, sizeof c.ProductName);
    CheckPlainName("product.name", name);  // it names shortcuts and the uninstall key
    Text(product, "product", "version", "1.0", c.ProductVersion, sizeof c.ProductVersion);
    const std::string folder = Text(product, "product", "folder", name, c.FolderName, sizeof c.FolderName);
    CheckPlainName("product.folder", folder);
    const std::string subfolder = Text(product, "product", "subfolder", "", c.SubFolderName, sizeof c.SubFolderName);
    if (!subfolder.empty()) CheckPlainName("product.subfolder", subfolder);
    const std::string windowClass =
        Text(product, "product", "window_class", name, c.AppWindowClass, sizeof c.AppWindowClass);
    if (windowClass.empty()) Refuse("product.window_class: must not be empty");
    Text(product, "product", "samples_noun", "", c.SamplesNoun, sizeof c.SamplesNoun);
    Text(product, "product", "title", "", c.TitleText, sizeof c.TitleText);
    Text(product, "product", "subtitle", "", c.SubtitleText, sizeof c.SubtitleText);
    Text(product, "product", "footer", "", c.FooterText, sizeof c.FooterText);
    const std::string caption = Text(product, "product", "progress_caption", "Installing %s",
                                     c.ProgressCaptionFormat, sizeof c.ProgressCaptionFormat);
    if (const std::string p = FormatProblem(caption); !p.empty()) Refuse("product.progress_caption " + p);
    c.BackgroundColor = Colour(product, "background_color", 0x00AA8056);
    c.GradientEndColor = Colour(product, "gradient_end_color", 0x00FFFFFF);

    const std::string uninstall = Text(shortcuts, "shortcuts", "uninstall", "Uninstall %s",
                                       c.UninstallShortcutFormat, sizeof c.UninstallShortcutFormat);
    if (const std::string p = FormatProblem(uninstall); !p.empty()) Refuse("shortcuts.uninstall " + p);
    std::string uninstallName = uninstall;
    if (size_t at = uninstallName.find("%s"); at != std::string::npos) uninstallName.replace(at, 2, name);
    for (size_t at; (at = uninstallName.find("%%")) != std::string::npos;) uninstallName.replace(at, 2, "%");
    CheckPlainName("shortcuts.uninstall, filled in,", uninstallName);
    c.DesktopShortcut = Flag(shortcuts, "shortcuts", "desktop", true) ? 1 : 0;
    const bool startup = Flag(shortcuts, "shortcuts", "startup", false);
    const std::string arguments =
        Text(shortcuts, "shortcuts", "startup_arguments", "", c.StartupArguments, sizeof c.StartupArguments);
    if (!arguments.empty() && arguments[0] == '|')
        Refuse("shortcuts.startup_arguments: must not start with |; set shortcuts.startup = false instead");
    if (!startup) {
        if (!arguments.empty()) Refuse("shortcuts.startup_arguments: given, but shortcuts.startup is false");
        strcpy(c.StartupArguments, "|");
    }

    const fs::path manifestDir = fs::absolute(fs::path(path)).parent_path();
    const toml::node* filesNode = root.get("files");
    if (!filesNode || !filesNode->is_array()) Refuse("files: missing; list the files as [[files]] tables");
    const toml::array& files = *filesNode->as_array();
    size_t listBytes = 0;
    std::set<std::string> seen[2];
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string where = "files[" + std::to_string(i) + "]";
        if (!files[i].is_table()) Refuse(where + ": must be a table with name and source");
        const toml::table& entry = *files[i].as_table();
        CheckKeys(entry, where, {"name", "source", "keep_existing"});
        const toml::node* nameNode = entry.get("name");
        if (!nameNode || !nameNode->is_string()) Refuse(where + ".name: missing");
        ManifestFile file{nameNode->as_string()->get(), ""};
        CheckPlainName(where + ".name", file.name);
        const std::string label = where + " (" + file.name + ")";
        const bool inSamples = i >= size_t(SAMPLES_FIRST_INDEX);
        if (!seen[inSamples].insert(Lower(file.name)).second) Refuse(label + ": the name appears twice in one folder");
        const toml::node* sourceNode = entry.get("source");
        if (i == 0) {
            if (FindSubstringNoCase(file.name.c_str(), "uninst") == 0)
                Refuse(label + ": the first file is the uninstaller; its name must contain \"uninst\"");
            if (!HasSuffixNoCase(file.name.c_str(), ".exe")) Refuse(label + ": the uninstaller's name must end in .exe");
            if (sourceNode) Refuse(label + ": the uninstaller is made from the stub; give it no source");
        } else {
            std::string source = file.name;
            if (sourceNode) {
                if (!sourceNode->is_string()) Refuse(where + ".source: must be a string");
                source = sourceNode->as_string()->get();
            }
            file.source = ResolveSource(label, source, manifestDir, searchDirs);
        }
        if (Flag(&entry, where.c_str(), "keep_existing", false)) {
            if (i == 0) Refuse(label + ": the uninstaller is always written anew; it cannot keep an existing copy");
            if (i < size_t(SETTINGS_MAX_FILES)) m.settings.KeepExisting |= 1u << i;
        }
        listBytes += file.name.size() + 1;
        m.files.push_back(file);
    }
    if (m.files.size() < 2)
        Refuse("files: " + std::to_string(m.files.size()) +
               " listed; the uninstaller and the main program are needed at least");
    if (m.files.size() > size_t(SAMPLES_FIRST_INDEX) && seen[0].count("samples"))
        Refuse("files: \"Samples\" is the folder of files 10 and later; it cannot also be a file");
    if (listBytes > size_t(FILE_LIST_SIZE))
        Refuse("files: the names take " + std::to_string(listBytes) + " bytes of the file list (each name plus one); at most " +
               std::to_string(FILE_LIST_SIZE) + " fit");
    if (FIXED_RECORDS + m.files.size() - 1 > size_t(ARCHIVE_MAX_RECORDS))
        Refuse("files: " + std::to_string(m.files.size()) + " files need " +
               std::to_string(FIXED_RECORDS + m.files.size() - 1) + " archive records; at most " +
               std::to_string(ARCHIVE_MAX_RECORDS) + " fit (MAIN, the 8 images and the settings take " +
               std::to_string(FIXED_RECORDS) + "), so at most " +
               std::to_string(ARCHIVE_MAX_RECORDS - FIXED_RECORDS + 1) + " files");
    c.FileCount = int32_t(m.files.size());
    char* at = c.FileList;
    for (const ManifestFile& file : m.files) {
        memcpy(at, file.name.c_str(), file.name.size() + 1);
        at += file.name.size() + 1;
    }

    LoadSettings(product, shortcuts, m);

    if (images) {
        for (auto&& [key, node] : *images) {
            const std::string entry(key.str());
            bool known = entry == DIALOG_BITMAP_KEY || entry == DIALOG_PALETTE_BITMAP_KEY;
            for (const char* n : ImageEntryNames) known = known || entry == n;
            if (!known)
                Refuse("images." + entry +
                       ": not an image entry (BLUE, DIMENSION, LOGO, PINEMARSH, TOPSHADOW, ORANGE, BLUEWHITE, WHITEBLUE, "
                       "dialog, dialog_palette)");
            if (!node.is_string()) Refuse("images." + entry + ": must be the path of a BMP or PNG file");
            m.images[entry] = ResolveSource("images." + entry, node.as_string()->get(), manifestDir, searchDirs);
        }
    }
    return m;
}

// mksetup on hostile paths, as an attacker or a broken disk presents them:
// unreadable files (EACCES), symlink loops (ELOOP), over-long names
// (ENAMETOOLONG), links planted in the target directory where results are
// written, and names that are not UTF-8. Every command either refuses with
// one line on stderr and exit 1, or does its work inside its target; none
// writes anywhere else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "test_support.h"

namespace {

// Contents of the victim file and of the root probe. Every row ends by checking that the victim
// still holds exactly these four bytes, so any write through a planted link shows up.
const Bytes VICTIM = {'m', 'i', 'n', 'e'};

// Root reads and writes through any permission bits: run as root, the rows
// that need a permission refusal run without that override (setpriv drops
// it from the command's capabilities). When that cannot be done (root
// without a working setpriv) those rows are skipped, since root reads
// anything and they could not fail.
struct PermissionRows {
    // True when rows marked permission may run: always for a non-root user, and for root only when
    // the probe in Permissions was refused.
    bool run;
    std::string launcher;  // put before mksetup
};

// A non-root user returns at once with an empty launcher. For root, a throwaway file is made
// unreadable with mode 0 and cat runs on it under the setpriv launcher. The rows run only if that
// cat exits with status 1, meaning the read was refused. A missing setpriv makes the shell exit
// with some other status, and a failed system call gives -1, so both cases skip the rows. The
// launcher string is returned either way, but it is used only when run is true.
PermissionRows Permissions(const ScratchDir& dir)
{
    if (geteuid() != 0) return {true, ""};
    const std::string launcher = "setpriv --inh-caps -dac_override,-dac_read_search "
                                 "--bounding-set -dac_override,-dac_read_search";
    const std::string probe = dir.Path("probe");
    WriteFileBytes(probe, VICTIM);
    chmod(probe.c_str(), 0);
    // Output is thrown away; only cat's exit status matters here.
    const int status = system((launcher + " cat " + probe + " >/dev/null 2>&1").c_str());
    // The probe is removed before any row takes its directory listing, so it never counts as a
    // stray file.
    unlink(probe.c_str());
    const bool refused = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1;
    return {refused, launcher};
}

// An archive whose one entry has a name that is no UTF-8.
void WriteOddlyNamedArchive(const std::string& path)
{
    ASSERT_NE(ArchiveCreate(path.c_str()), INVALID_FILE_HANDLE);
    const char data[] = "odd";
    // Captured before the append, so the record's offset points at the three bytes written next.
    const int32_t at = ArchiveWriteOffset;
    ASSERT_TRUE(ArchiveAppendData(data, 3));
    // The name puts bytes that are not valid UTF-8 around the text odd. The list and extract rows
    // below rely on this exact byte sequence.
    ASSERT_TRUE(ArchiveAddRecord("\xff\xfe" "odd\xc3", ENTRY_STORED, 0, 3, 3, at, -1));
    ASSERT_TRUE(ArchiveClose(ArchiveWriteHandle));
}

struct HostileCase {
    const char* what;
    std::string arguments;               // {target}: this row's own target directory, made empty
    int status;                          // 1: refused; 0: done inside the target
    std::string message;                 // part of the one line when refused
    bool permission = false;             // needs permission bits to hold (see PermissionLauncher)
    std::function<void(const std::string& target)> plant = nullptr;  // what the attacker does to the target
    // Runs only for rows expected to succeed, after the command, with the target and the command's
    // output.
    std::function<void(const std::string& target, const CommandRun& run)> check = nullptr;
};

TEST(MksetupHostilePaths, OneLineAndExitOneOrWorkInsideTheTargetNeverOutside)
{
    ScratchDir dir;
    std::string data;
    // One hundred numbered lines form the contents of quill.bin. holds() compares extracted files
    // against this same string.
    for (int i = 0; i < 100; ++i) data += "Quill's program, line " + std::to_string(i) + ".\n";
    WriteFileBytes(dir.Path("quill.bin"), Bytes(data.begin(), data.end()));
    // Uninst.exe comes first and has no source. Quill.exe, taken from quill.bin, is the entry the
    // extract rows ask for as File1.
    const std::string toml = "[product]\nname = \"Quill\"\n[[files]]\nname = \"Uninst.exe\"\n[[files]]\n"
                             "name = \"Quill.exe\"\nsource = \"quill.bin\"\n";
    WriteFileBytes(dir.Path("quill.toml"), Bytes(toml.begin(), toml.end()));
    const std::string setup = dir.Path("Setup.exe"), stream = dir.Path("stream.lzh");
    // Every row shares these inputs: a built setup and a compressed stream of quill.bin, each made
    // once before the loop.
    ASSERT_EQ(RunMksetup("build " + dir.Path("quill.toml") + " -q -o " + setup).status, 0);
    ASSERT_EQ(RunMksetup("compress " + dir.Path("quill.bin") + " " + stream).status, 0);
    WriteOddlyNamedArchive(dir.Path("odd.bin"));
    const std::string victim = dir.Path("victim.txt");
    WriteFileBytes(victim, VICTIM);
    // Each locked file is a byte copy of a good input, so only the mode 0 set next can make a
    // command fail on it.
    for (const auto& [locked, from] : {std::pair<const char*, std::string>{"locked.exe", setup},
                                       {"locked.lzh", stream}, {"locked.toml", dir.Path("quill.toml")}}) {
        WriteFileBytes(dir.Path(locked), ReadFileBytes(from));
        ASSERT_EQ(chmod(dir.Path(locked).c_str(), 0), 0);
    }
    const std::string loop = dir.Path("loop");
    // A relative symlink named loop that points to loop itself, so resolving it fails with ELOOP.
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    // A 300-byte name component is longer than the usual 255-byte limit and gives ENAMETOOLONG. It
    // is never created.
    const std::string tooLong = dir.Path(std::string(300, 'n'));
    const PermissionRows permissions = Permissions(dir);

    // Builds a plant step that puts a symlink to the victim's absolute path under the given name
    // in the target. A command that opened that name for writing would change the victim.
    auto link = [&victim](const std::string& to) {
        return [&victim, to](const std::string& target) {
            ASSERT_EQ(symlink(victim.c_str(), (target + "/" + to).c_str()), 0);
        };
    };
    // Like link, but with a hard link that shares the victim's inode, so writing or truncating
    // that name in place would change the victim's bytes.
    auto hardLink = [&victim](const std::string& to) {
        return [&victim, to](const std::string& target) {
            ASSERT_EQ(::link(victim.c_str(), (target + "/" + to).c_str()), 0);
        };
    };
    // Makes the target unwritable. The loop sets mode 0755 again after the row.
    auto readOnly = [](const std::string& target) { ASSERT_EQ(chmod(target.c_str(), 0555), 0); };
    // Check step for success rows: the named file in the target must hold exactly the contents of
    // quill.bin.
    auto holds = [&data](const std::string& name) {
        return [&data, name](const std::string& target, const CommandRun&) {
            EXPECT_EQ(ReadFileBytes(target + "/" + name), Bytes(data.begin(), data.end())) << name;
        };
    };

    // Each row runs in its own fresh target. Rows whose arguments name no {target} still get one,
    // so the checks beside the target apply to them as well.
    const std::vector<HostileCase> cases = {
        // EACCES
        {"list of an unreadable file", "list " + dir.Path("locked.exe"), 1, "Permission denied", true},
        {"extract of an unreadable file", "extract " + dir.Path("locked.exe") + " -C {target} File1", 1,
         "Permission denied", true},
        {"verify of an unreadable file", "verify " + dir.Path("locked.exe"), 1, "Permission denied", true},
        {"build from an unreadable stub", "build " + dir.Path("quill.toml") + " --stub " + dir.Path("locked.exe") +
         " -o {target}/out.exe", 1, "Permission denied", true},
        {"build from an unreadable manifest", "build " + dir.Path("locked.toml") + " -o {target}/out.exe", 1,
         "manifest: " + dir.Path("locked.toml") + ": cannot read: Permission denied", true},
        {"decompress of an unreadable stream", "decompress " + dir.Path("locked.lzh") + " {target}/out", 1,
         "Permission denied", true},
        {"extract into a read-only directory", "extract " + setup + " -C {target} File1", 1, "Permission denied", true,
         readOnly},
        {"decompress into a read-only directory", "decompress " + stream + " {target}/out", 1, "Permission denied", true,
         readOnly},
        // ELOOP
        {"list of a symlink loop", "list " + loop, 1, "Too many levels of symbolic links"},
        {"extract of a symlink loop", "extract " + loop + " -C {target} File1", 1, "Too many levels of symbolic links"},
        {"verify of a symlink loop", "verify " + loop, 1, "Too many levels of symbolic links"},
        {"build from a stub that is a symlink loop", "build " + dir.Path("quill.toml") + " --stub " + loop +
         " -o {target}/out.exe", 1, "Too many levels of symbolic links"},
        {"build from a manifest that is a symlink loop", "build " + loop + " -o {target}/out.exe", 1,
         "Too many levels of symbolic links"},
        {"build from a directory as manifest", "build " + dir.Root() + " -o {target}/out.exe", 1, "it is a directory"},
        {"decompress of a symlink loop", "decompress " + loop + " {target}/out", 1, "Too many levels of symbolic links"},
        {"extract into a symlink loop", "extract " + setup + " -C " + loop + " File1", 1,
         "Too many levels of symbolic links"},
        {"decompress into a symlink loop", "decompress " + stream + " " + loop + "/out", 1,
         "Too many levels of symbolic links"},
        // ENAMETOOLONG
        {"list of an over-long name", "list " + tooLong, 1, "File name too long"},
        {"extract of an over-long name", "extract " + tooLong + " -C {target} File1", 1, "File name too long"},
        {"verify of an over-long name", "verify " + tooLong, 1, "File name too long"},
        {"build from a stub with an over-long name", "build " + dir.Path("quill.toml") + " --stub " + tooLong +
         " -o {target}/out.exe", 1, "File name too long"},
        {"build from a manifest with an over-long name", "build " + tooLong + " -o {target}/out.exe", 1,
         "File name too long"},
        {"decompress of an over-long name", "decompress " + tooLong + " {target}/out", 1, "File name too long"},
        {"extract into an over-long name", "extract " + setup + " -C " + tooLong + " File1", 1, "File name too long"},
        {"decompress to an over-long name", "decompress " + stream + " {target}/" + std::string(300, 'o'), 1,
         "File name too long"},
        // Links planted where a careless writer would put its partial file or its result.
        {"extract past a planted .part symlink", "extract " + setup + " -C {target} File1", 0, "", false,
         link("File1.part"), holds("File1")},
        {"extract past a planted .part hard link", "extract " + setup + " -C {target} File1", 0, "", false,
         hardLink("File1.part"), holds("File1")},
        {"extract over a planted symlink", "extract " + setup + " -C {target} File1", 0, "", false, link("File1"),
         holds("File1")},
        {"extract over a planted hard link", "extract " + setup + " -C {target} File1", 0, "", false, hardLink("File1"),
         holds("File1")},
        {"extract --all past a planted .part symlink", "extract " + setup + " --all -C {target}", 0, "", false,
         link("Quill.exe.part"), holds("Quill.exe")},
        {"decompress past a planted .part symlink", "decompress " + stream + " {target}/out", 0, "", false,
         link("out.part"), holds("out")},
        {"decompress past a planted .part hard link", "decompress " + stream + " {target}/out", 0, "", false,
         hardLink("out.part"), holds("out")},
        {"decompress over a planted symlink", "decompress " + stream + " {target}/out", 0, "", false, link("out"),
         holds("out")},
        // Names that are not UTF-8.
        {"list --json of an entry name that is no UTF-8", "list --json " + dir.Path("odd.bin"), 0, "", false, nullptr,
         [](const std::string&, const CommandRun& run) {
             const nlohmann::json listed = nlohmann::json::parse(run.out);
             ASSERT_EQ(listed["entries"].size(), 2u) << run.out;  // the entry and the integrity value
             // The raw name is not passed through as it is. The three bytes outside odd each come
             // out as the same three-byte sequence, and odd itself is kept.
             EXPECT_EQ(listed["entries"][0]["name"], "\xef\xbf\xbd\xef\xbf\xbd" "odd\xef\xbf\xbd") << run.out;
         }},
        {"extract of an entry name that is no UTF-8", "extract " + dir.Path("odd.bin") + " -C {target}", 0, "", false,
         nullptr, [](const std::string& target, const CommandRun&) {
             // Extraction keeps the raw bytes of the name, so the file is read back under exactly
             // the bytes stored in the archive.
             EXPECT_EQ(ReadFileBytes(target + "/\xff\xfe" "odd\xc3"), (Bytes{'o', 'd', 'd'}));
         }},
        {"list of a path that is no UTF-8", "list " + dir.Path("\xff\xfe.exe"), 1, "no such file"},
    };

    // For each row: skip it if its permission cannot hold, make a fresh target, plant, run, then
    // check the outcome, the victim and the directory around the target.
    for (size_t row = 0; row < cases.size(); ++row) {
        const HostileCase& c = cases[row];
        SCOPED_TRACE(c.what);
        // As root without a working setpriv, a permission row could not fail, so it is reported
        // and skipped instead of failed.
        if (c.permission && !permissions.run) {
            std::printf("[  SKIPPED ] %s: run as root, which reads anything, without a setpriv to drop that\n", c.what);
            continue;
        }
        // Taken before the target exists, so the later comparison sees only what the command added
        // outside it.
        const std::set<std::string> before = Listing(dir.Root());
        // Target names are t plus the row index, one per row, so no row sees what another left
        // behind.
        const std::string name = "t" + std::to_string(row), target = dir.Path(name);
        ASSERT_EQ(mkdir(target.c_str(), 0777), 0);
        if (c.plant) c.plant(target);
        // What the target holds after planting. A refusal must leave exactly this, with no partial
        // file added.
        const std::set<std::string> planted = Listing(target);
        std::string arguments = c.arguments;
        // Replaces every occurrence of the placeholder; 8 is the length of {target}.
        for (size_t at; (at = arguments.find("{target}")) != std::string::npos;) arguments.replace(at, 8, target);
        // Only permission rows go through the launcher; the rest run mksetup directly.
        const CommandRun run = RunMksetup(arguments, c.permission ? permissions.launcher : "");
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 1) {
            // A refusal is exactly one line on stderr, starts with the mksetup: prefix and carries
            // the row's message.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
            EXPECT_EQ(run.err.rfind("mksetup: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(Listing(target), planted) << "nothing half-written in the target";
        } else {
            // Success rows must print nothing on stderr.
            EXPECT_EQ(run.err, "");
            if (c.check) c.check(target, run);
        }
        // Checked on every row, refused or not: the victim's bytes must be unchanged.
        EXPECT_EQ(ReadFileBytes(victim), VICTIM) << "written through a link";
        std::set<std::string> after = Listing(dir.Root());
        // The target itself is expected to be new. Everything else in the scratch directory must
        // match the listing taken before the row.
        after.erase(name);
        EXPECT_EQ(after, before) << "something was written beside the target";
        // Undoes readOnly so the target can be written and removed later. On other rows it changes
        // nothing that is checked.
        chmod(target.c_str(), 0755);
    }
}

}  // namespace

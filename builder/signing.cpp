/*
 * Runs a publisher's code-signing shell command on a built file and checks what it produced. The
 * command's placeholders are first classified by a dry expansion with empty values, then expanded
 * with real shell-quoted paths. The command runs through /bin/sh with its combined output
 * captured, and the result is checked to be the same archive-bearing file with a certificate table
 * added. SigningFolder supplies a private folder for those paths and removes it on destruction.
 */
#include "builder/signing.h"

#include <errno.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "archive/archive.h"
#include "builder/commands.h"
#include "builder/files.h"
#include "builder/inspect.h"

extern char** environ;

namespace {

const char* const PLACEHOLDER_HELP =
    "name the file to sign with {file} (a tool that signs in place, such as signtool) or with {in} and {out} "
    "(one that writes a new file, such as osslsigncode)";

// The placeholder of values that command holds at at ("{name}"), or "".
std::string PlaceholderAt(const std::string& command, size_t at, const std::map<std::string, std::string>& values)
{
    for (const auto& [name, value] : values)
        if (command.compare(at, name.size() + 2, "{" + name + "}") == 0) return name;
    return "";
}

struct CommandRun {
    int status;  // the exit status; -1 when it did not exit
    std::string output;
};

// command run by /bin/sh -c with its standard output and error collected.
CommandRun RunShell(const std::string& command)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) Refuse(std::string("cannot run the signing command: ") + strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    // The child closes its copies of both pipe ends after the dup2 steps, so only its standard
    // output and error hold the pipe open.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child;
    const int spawned = posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed before reading; otherwise read would never see end of file
    // once the command exits.
    close(pipeEnds[1]);
    CommandRun run{-1, ""};
    if (spawned != 0) {
        close(pipeEnds[0]);
        Refuse(std::string("cannot run the signing command: /bin/sh: ") + strerror(spawned));
    }
    char buffer[4096];
    // All output is read before waitpid, so a command that prints more than the pipe holds cannot
    // block waiting for a reader.
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The command's output for a message: on lines of their own, indented.
std::string Shown(const std::string& output)
{
    std::string text;
    size_t start = 0;
    // Each line becomes "\n  line", and a trailing newline adds no empty line, so "a\nb\n" gives
    // "\n  a\n  b".
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        text += "\n  " + output.substr(start, end - start);
        start = end + 1;
    }
    return text.empty() ? " (it printed nothing)" : "; it printed:" + text;
}

}  // namespace

std::string ShellQuoted(const std::string& text)
{
    std::string word = "'";
    // A quote closes the word, adds an escaped quote and reopens the word: it's becomes 'it'\''s'.
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string ExpandSignCommand(const std::string& command, const std::map<std::string, std::string>& values,
                              std::set<std::string>* seen)
{
    std::string expanded;
    char quote = 0;  // the quote the scan is inside, or 0
    // Scans once, tracking whether it is inside single or double quotes, and copies everything but
    // placeholders unchanged.
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        const std::string inside = PlaceholderAt(command, i, values);
        if (quote) {
            if (!inside.empty())
                Refuse("--sign-command: {" + inside + "} inside a quoted string; write it bare, mksetup quotes the path");
            expanded += c;
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < command.size()) {
                expanded += command[++i];
            }
            continue;
        }
        if (!inside.empty()) {
            expanded += ShellQuoted(values.at(inside));
            seen->insert(inside);
            // {file} spans six characters from i; adding 5 here and the loop's ++i resume the scan
            // just past its closing brace.
            i += inside.size() + 1;
        } else if (c == '\'' || c == '"') {
            // A placeholder in quotes of its own is the placeholder.
            const std::string alone = PlaceholderAt(command, i + 1, values);
            // For "{file}" with the opening quote at i, the name ends at i+6 and its closing quote
            // must sit at i+7, which is i plus 4 plus 3.
            const size_t close = i + alone.size() + 3;
            if (!alone.empty() && close < command.size() && command[close] == c) {
                expanded += ShellQuoted(values.at(alone));
                seen->insert(alone);
                i = close;
            } else {
                quote = c;
                expanded += c;
            }
        } else {
            expanded += c;
            if (c == '\\' && i + 1 < command.size()) expanded += command[++i];
        }
    }
    return expanded;
}

bool SignsInPlace(const std::string& command)
{
    std::set<std::string> seen;
    // The dry expansion with empty values only collects which placeholders appear, so no paths are
    // needed yet.
    ExpandSignCommand(command, {{"file", ""}, {"in", ""}, {"out", ""}}, &seen);
    if (seen == std::set<std::string>{"file"}) return true;
    if (seen == std::set<std::string>{"in", "out"}) return false;
    Refuse(std::string("--sign-command: ") + PLACEHOLDER_HELP);
}

std::string SignedFileProblem(const std::vector<uint8_t>& unsignedFile, const std::string& signedFile)
{
    if (access(signedFile.c_str(), F_OK) != 0) return "wrote no signed file";
    const std::vector<uint8_t> bytes = ReadWholeFile(signedFile);
    if (bytes == unsignedFile) return "changed nothing";
    ArchiveImageLayout layout;
    ArchiveReadImageLayout(bytes.data(), int32_t(std::min<size_t>(bytes.size(), ARCHIVE_HEAD_SIZE)), &layout);
    // When the archive's computed end is the file's size, nothing was appended after the archive,
    // so no certificate table is there.
    if (ArchiveEndOf(&layout, uint32_t(bytes.size())) == bytes.size())
        return "left no certificate table at the end of the file (it is not signed)";
    static ArchiveReader reader;
    std::string problem;
    // The archive is reopened from the signed file, so its integrity value shows whether signing
    // altered the archive bytes; the reader is closed whether or not that check passed.
    if (!ArchiveReaderOpen(&reader, signedFile.c_str()) || !ArchiveReaderCheckIntegrity(&reader))
        problem = std::string("changed more than the signature: ") + ArchiveResultText(reader.result);
    ArchiveReaderClose(&reader);
    return problem;
}

std::vector<uint8_t> SignFile(const std::string& command, const std::string& path, const std::string& out,
                              const std::string& what)
{
    const bool inPlace = SignsInPlace(command);
    const std::vector<uint8_t> before = ReadWholeFile(path);
    std::set<std::string> seen;
    const CommandRun run = RunShell(ExpandSignCommand(command, {{"file", path}, {"in", path}, {"out", out}}, &seen));
    if (run.status != 0)
        Refuse("the signing command failed on " + what + " (" +
               (run.status < 0 ? std::string("killed") : "exit status " + std::to_string(run.status)) + ")" +
               Shown(run.output));
    const std::string result = inPlace ? path : out;
    const std::string problem = SignedFileProblem(before, result);
    if (!problem.empty()) Refuse("the signing command " + problem + " (signing " + what + ")" + Shown(run.output));
    return ReadWholeFile(result);
}

SigningFolder::SigningFolder(const std::string& output)
{
    // The folder is hidden beside the output, with its name cut to 200 characters of the output's
    // name; mkdtemp replaces the six X characters and creates the folder.
    std::string pattern = ParentDirectory(output) + "/." + FileNameOf(output).substr(0, 200) + ".sign-XXXXXX";
    if (!mkdtemp(pattern.data())) Refuse(output + ": cannot make a folder for signing beside it: " + strerror(errno));
    path_ = pattern;
}

SigningFolder::~SigningFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

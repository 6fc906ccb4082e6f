// mksetup build --sign-command: the publisher's code-signing command, run on
// the uninstaller before it is stored and on the finished setup.
//
// The command is run by /bin/sh -c, so it may use the shell's quoting,
// variables (a password in $SIGN_PASSWORD) and operators. Its placeholders
// name the file: {file} for a tool that signs in place (signtool), {in} and
// {out} for one that writes a new file (osslsigncode). Each is replaced by
// the path as one shell word in single quotes (a ' in it written '\''), so
// any path is safe: write the placeholders bare. One in quotes of its own
// ("{file}" or '{file}') is taken as bare; one inside a longer quoted
// string is refused.
#ifndef PINEMARSH_BUILDER_SIGNING_H
#define PINEMARSH_BUILDER_SIGNING_H

#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// text as one word of the shell.
std::string ShellQuoted(const std::string& text);

// command with each placeholder of values ("file", "in", "out") replaced by
// its value, shell-quoted; the names of the placeholders found go into
// seen. Refuses a placeholder inside a longer quoted string.
std::string ExpandSignCommand(const std::string& command, const std::map<std::string, std::string>& values,
                              std::set<std::string>* seen);

// Whether command signs in place ({file}) or writes a new file ({in} and
// {out}); refuses any other set of placeholders.
bool SignsInPlace(const std::string& command);

// Empty when signedFile is the archive-bearing file unsigned was, signed:
// a certificate table ends it, and its archive reads with its integrity
// value intact (signing rewrote nothing else); else what is wrong.
std::string SignedFileProblem(const std::vector<uint8_t>& unsignedFile, const std::string& signedFile);

// Signs the file at path with command and returns the signed bytes; a
// command that writes a new file writes it to out (which must not exist).
// what names the file in messages ("the uninstaller"). A command that fails
// or leaves no signed file is refused with its output.
std::vector<uint8_t> SignFile(const std::string& command, const std::string& path, const std::string& out,
                              const std::string& what);

// A private folder for the files being signed, made beside the output and
// removed with everything in it.
class SigningFolder {
public:
    explicit SigningFolder(const std::string& output);
    ~SigningFolder();
    SigningFolder(const SigningFolder&) = delete;
    SigningFolder& operator=(const SigningFolder&) = delete;
    std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

#endif

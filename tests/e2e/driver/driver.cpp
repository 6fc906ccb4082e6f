// e2e_driver: drives a setup program under Wine as a user would, from a
// script of commands, and writes what it sees as key=value lines.
//
//   e2e_driver SCRIPT RESULTS SHOTDIR
//
// One command per line; words are separated by spaces, a word in double
// quotes may hold spaces; # starts a comment line. Waits poll every
// `poll` ms up to `timeout` seconds, and look again at once when the window
// log changes. The first failing command ends the run
// with error=... in RESULTS, a screenshot and a list of the dialogs on
// screen, and exit code 1. The host-side checker asserts on RESULTS.
//
// Processes
//   start EXE [DIR [ARGS]]     start the program under test (the target), ARGS after its name
//   wait_exit KEY              wait for the target to end; KEY=exit code, KEY.seen=captions
//                              of the dialogs that appeared meanwhile (| between them),
//                              KEY.windows=its visible top-level windows seen meanwhile
//   spawn NAME EXE [DIR [ARGS]] start a helper program
//   wait_gone NAME KEY         wait for a helper to end; KEY=exit code
//   running NAME KEY           KEY=1 while the helper runs, else 0
// Dialogs of the target (class #32770). ID names a control: IDC_...
// as in resources/resource.h, IDOK, IDCANCEL, IDYES, IDNO, or a number.
// From the first dialog found on, e2e_hook.dll logs every dialog its thread
// shows as it appears (window_log.h): one that closed before the driver
// looked is still found, and the probes read a logged dialog from the log
// (its state when last changed, or when it closed); click needs it open.
//   dialog CAPTION             wait for a dialog (not a message box) and make it current
//   new_dialog CAPTION         the same, but never a dialog that was current before
//   msgbox [CAPTION]           wait for a message box and make it current
//   helper_msgbox NAME [CAPTION]  the same for a message box of helper NAME (a program
//                              under test asks its own question, e.g. to save)
//   gone                       wait until the current dialog has closed
//   dialogs KEY                KEY=number of dialogs and message boxes of the target on screen
//   click ID                   wait until control ID is enabled, then click it
//   caption KEY | owner KEY (its owner's caption) | msgtext KEY | text ID KEY | has ID KEY | enabled ID KEY
//   checked ID KEY | size ID KEY (pixels "w h") | progress ID KEY (.pos .low .high)
//   wait_progress ID [ABOVE]   wait until the bar is past ABOVE (default: its low end)
//   hook_progress              check that the dialog is logged, with every position its
//                              progress bar is given from inside its thread
//   watch_progress ID KEY      sample the bar until the dialog closes; KEY.maxpos, KEY.high,
//                              and when logged KEY.given (furthest given), KEY.last and
//                              KEY.span (ms from the first position given to the last)
// Screen
//   shot NAME                  save SHOTDIR/NN-NAME.bmp (24 bpp, NN counting on from the
//                              shots already there) and keep it for pixel and compare
//   pixel X Y KEY              KEY=RRGGBB of the last shot
//   compare BMP PALETTE X Y KEY  the last shot against an image painted at X,Y through
//                              PALETTE's colour table: KEY.pixels, KEY.mismatches, KEY.first
//   compare_mapped BMP X Y KEY on a palette display, where the system maps colours: each
//                              colour index of the image shows as one colour on screen.
//                              KEY.indices (used), KEY.inconsistent, KEY.colours (distinct)
// Windows of any process
//   wait_class CLASS | has_class CLASS KEY
// Files, registry, shortcuts
//   exists PATH KEY | wait_exists PATH | wait_absent PATH
//   write PATH TEXT | mkdir PATH | copy FROM TO | lock PATH NAME | unlock NAME
//   reg ROOT KEYPATH VALUE KEY (KEY.present, KEY, KEY.type: sz or dword) | regkey ROOT KEYPATH KEY
//   reg_set ROOT KEYPATH VALUE TEXT
//   link PATH KEY              KEY.present, KEY.target, KEY.args, KEY.desc, KEY.icon, KEY.iconindex
// Variables: ${NAME} in a line is replaced by the variable's value
//   short_name NAME PATH (PATH's short 8.3 form)
//   set NAME VALUE | folder NAME [HKLM] (the user's, or the machine's, Shell Folders value,
//                              e.g. Programs, Common Programs)
// Other
//   timeout SECONDS | poll MS | sleep MS | stamp KEY (ms since start) | echo KEY VALUE
#include "probes.h"
#include "window_log.h"
#include "resources/resource.h"

#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Words;

struct Driver {
    FILE* results = NULL;
    std::string shotDir;
    int shotCount = 0;
    Screenshot lastShot;
    PROCESS_INFORMATION target = {};
    HWND dialog = NULL;
    std::set<HWND> used;  // every dialog that was current
    std::map<std::string, HANDLE> helpers;
    std::map<std::string, DWORD> helperIds;
    std::map<std::string, HANDLE> locks;
    std::map<std::string, std::string> variables;
    // Every dialog the target's watched threads show, written by
    // e2e_hook.dll from inside them; logged is the current dialog's entry
    // (-1: not in the log). Dialog waits look in the log from logFrom on:
    // the current dialog's entry, or what was shown after it was found.
    // lastLogged is the latest logged dialog (not a message box) made
    // current: asked for again, it counts even when it has closed since.
    WindowLog* log = NULL;
    HANDLE logChanged = NULL;
    HMODULE hookModule = NULL;
    std::map<DWORD, std::vector<HHOOK>> watched;  // by thread
    int logged = -1;
    int logFrom = 0;
    int lastLogged = -1;
    DWORD timeoutMs = 30000;
    DWORD pollMs = 25;
    LARGE_INTEGER started = {};
    LARGE_INTEGER frequency = {};
    std::string error;
};

// A value on one line: line breaks become the two characters \n (or \r).
void Put(Driver& d, const std::string& key, const std::string& value)
{
    std::string line;
    for (char c : value) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    fprintf(d.results, "%s=%s\n", key.c_str(), line.c_str());
    fflush(d.results);
}

void Put(Driver& d, const std::string& key, long value)
{
    Put(d, key, std::to_string(value));
}

bool Fail(Driver& d, const std::string& message)
{
    d.error = message;
    return false;
}

std::string Expand(const Driver& d, const std::string& line)
{
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        size_t end;
        if (line.compare(i, 2, "${") == 0 && (end = line.find('}', i)) != std::string::npos) {
            auto found = d.variables.find(line.substr(i + 2, end - i - 2));
            if (found != d.variables.end()) {
                out += found->second;
                i = end + 1;
                continue;
            }
        }
        out += line[i++];
    }
    return out;
}

Words Split(const std::string& line)
{
    Words words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                end = line.size();
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

bool Exited(HANDLE process, DWORD* code)
{
    if (!process || WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(process, code);
    return true;
}

// Polls until ready() holds, and asks again at once whenever the window
// log changes. While waiting for the target's windows, the target ending
// first is a failure at once, not a timeout.
template <typename Ready>
bool WaitFor(Driver& d, const std::string& what, bool targetMustRun, Ready ready)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (ready())
            return true;
        DWORD code = 0;
        if (targetMustRun && Exited(d.target.hProcess, &code))
            return Fail(d, "the program ended (exit code " + std::to_string(code) +
                               ") while waiting for " + what);
        if (GetTickCount() - start > d.timeoutMs)
            return Fail(d, "timed out waiting for " + what);
        WaitForSingleObject(d.logChanged, d.pollMs);
    }
}

// ---- The window log, which e2e_hook.dll writes from inside the target.

// A copy of entry i that no write of the hook was halfway through (unless
// the writer died halfway: then the copy as it is, after a while).
LoggedWindow ReadLogged(const Driver& d, int i)
{
    const LoggedWindow& entry = d.log->windows[i];
    LoggedWindow copy;
    for (int tries = 0;; ++tries) {
        const LONG before = entry.version;
        MemoryBarrier();
        memcpy(static_cast<void*>(&copy), &entry, sizeof copy);
        MemoryBarrier();
        if ((!(before & 1) && entry.version == before) || tries == 1000)
            return copy;
        Sleep(tries < 10 ? 0 : 1);
    }
}

HWND LoggedHandle(const LoggedWindow& w)
{
    return static_cast<HWND>(ULongToHandle(w.window));
}

bool IsOpen(const LoggedWindow& w)
{
    return !w.closed && IsWindow(LoggedHandle(w)) && IsWindowVisible(LoggedHandle(w));
}

const LoggedControl* LoggedControlOf(const LoggedWindow& w, int id)
{
    for (LONG i = 0; i < w.controlCount; ++i) {
        if (w.controls[i].id == id)
            return &w.controls[i];
    }
    return NULL;
}

const LoggedControl* LoggedMessageText(const LoggedWindow& w)
{
    for (LONG i = 0; i < w.controlCount; ++i) {
        const LoggedControl& c = w.controls[i];
        if (IsMessageTextControl(c.id, c.className, c.style, c.text[0] != 0))
            return &c;
    }
    return NULL;
}

// The latest entry of a window (only while it is open, unless closed ones
// count), or -1.
int LogIndexOf(const Driver& d, HWND window, bool closed = false)
{
    for (int i = d.log->count - 1; i >= 0; --i) {
        const LoggedWindow w = ReadLogged(d, i);
        if (LoggedHandle(w) == window)
            return w.closed && !closed ? -1 : i;
    }
    return -1;
}

// The current dialog as the log has it: the state its own thread last gave
// it, open or closed since. False when it is not in the log.
bool CurrentLogged(const Driver& d, LoggedWindow* w)
{
    if (d.logged < 0)
        return false;
    *w = ReadLogged(d, d.logged);
    return true;
}

// Hooks e2e_hook.dll into the thread of window, once per thread: from then
// on every dialog that thread shows is logged as it appears.
bool Watch(Driver& d, HWND window)
{
    const DWORD thread = GetWindowThreadProcessId(window, NULL);
    if (!thread || d.watched.count(thread))
        return true;
    if (!d.hookModule)
        d.hookModule = LoadLibraryA("e2e_hook.dll");
    FARPROC getMessage = d.hookModule ? GetProcAddress(d.hookModule, "GetMessageHook@12") : NULL;
    FARPROC sent = d.hookModule ? GetProcAddress(d.hookModule, "SentMessageHook@12") : NULL;
    if (!getMessage || !sent)
        return Fail(d, "cannot load e2e_hook.dll");
    auto proc = [](FARPROC f) { return reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(f)); };
    std::vector<HHOOK>& hooks = d.watched[thread];
    hooks.push_back(SetWindowsHookExA(WH_GETMESSAGE, proc(getMessage), d.hookModule, thread));
    hooks.push_back(SetWindowsHookExA(WH_CALLWNDPROCRET, proc(sent), d.hookModule, thread));
    if (!hooks[0] || !hooks[1])
        return Fail(d, "cannot hook the thread of the dialog");
    return true;
}

// Forgets the last target: its hooks and its log.
void Unwatch(Driver& d)
{
    for (auto& thread : d.watched) {
        for (HHOOK hook : thread.second) {
            if (hook)
                UnhookWindowsHookEx(hook);
        }
    }
    d.watched.clear();
    memset(static_cast<void*>(d.log), 0, sizeof *d.log);
    d.logged = d.lastLogged = -1;
    d.logFrom = 0;
}

bool StartProcess(const std::string& exe, const std::string& dir, PROCESS_INFORMATION* info,
                  std::string* error, const std::string& arguments = "")
{
    std::string commandLine = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    if (!CreateProcessA(exe.c_str(), buffer.data(), NULL, NULL, FALSE, 0, NULL,
                        dir.empty() ? NULL : dir.c_str(), &startup, info)) {
        *error = "cannot start " + exe + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

std::string Hex6(long colour)
{
    char text[16];
    snprintf(text, sizeof text, "%06lX", colour);
    return text;
}

bool TakeShot(Driver& d, const std::string& name)
{
    if (!CaptureScreen(&d.lastShot))
        return Fail(d, "cannot capture the screen");
    char number[8];
    snprintf(number, sizeof number, "%02d-", ++d.shotCount);
    std::string path = d.shotDir + "\\" + number + name + ".bmp";
    if (!SaveBitmap(d.lastShot, path))
        return Fail(d, "cannot write " + path);
    return true;
}

// What is on screen when a step fails: every dialog of the target with its
// controls, so that a red test says what the user was looking at.
void DescribeScreen(Driver& d)
{
    if (!d.target.hProcess)
        return;
    int n = 0;
    for (HWND dialog : ProcessDialogs(d.target.dwProcessId)) {
        std::string prefix = "seen." + std::to_string(n++);
        Put(d, prefix + ".caption", WindowText(dialog));
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            Put(d, prefix + ".control." + std::to_string(GetDlgCtrlID(c)),
                ClassOf(c) + ": " + WindowText(c));
    }
    for (int i = 0; i < d.log->count; ++i) {
        const LoggedWindow w = ReadLogged(d, i);
        Put(d, "seen.shown." + std::to_string(i), std::string(w.caption) + (w.closed ? " (closed)" : ""));
    }
}

// ---- Control names: the stub's own, from its resource header, and the
// system's buttons that its dialogs and message boxes use. A number is
// taken as it is.

struct ControlName {
    const char* name;
    int id;
};

#define CONTROL_NAME(id) {#id, id}
const ControlName ControlNames[] = {
    CONTROL_NAME(IDOK), CONTROL_NAME(IDCANCEL), CONTROL_NAME(IDYES), CONTROL_NAME(IDNO), CONTROL_NAME(IDRETRY),
    CONTROL_NAME(IDC_FINISH), CONTROL_NAME(IDC_CANCEL_BUTTON), CONTROL_NAME(IDC_CAPTION),
    CONTROL_NAME(IDC_CURRENT_FILE), CONTROL_NAME(IDC_MESSAGE), CONTROL_NAME(IDC_READY),
    CONTROL_NAME(IDC_BROWSE), CONTROL_NAME(IDC_FOLDER), CONTROL_NAME(IDC_RUN_PROGRAM),
    CONTROL_NAME(IDC_PROGRESS_BAR),
};
#undef CONTROL_NAME

bool ControlId(Driver& d, const std::string& word, int* id)
{
    if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
        *id = atoi(word.c_str());
        return true;
    }
    for (const ControlName& control : ControlNames) {
        if (word == control.name) {
            *id = control.id;
            return true;
        }
    }
    return Fail(d, "no control named " + word);
}

// The control named by word in the current dialog; fails when there is none.
bool FindControl(Driver& d, const std::string& word, HWND* control)
{
    int id = 0;
    if (!ControlId(d, word, &id))
        return false;
    *control = GetDlgItem(d.dialog, id);
    if (!*control)
        return Fail(d, "the dialog has no control " + word);
    return true;
}

DWORD Number(const std::string& word)
{
    return static_cast<DWORD>(atoi(word.c_str()));
}

// ---- Commands. Each gets the words of its line, its arguments counted and,
// where the table says so, a current dialog.

bool DoTimeout(Driver& d, const Words& w)
{
    d.timeoutMs = Number(w[1]) * 1000;
    return true;
}

bool DoPoll(Driver& d, const Words& w)
{
    d.pollMs = Number(w[1]);
    return true;
}

bool DoSleep(Driver&, const Words& w)
{
    Sleep(Number(w[1]));
    return true;
}

bool DoEcho(Driver& d, const Words& w)
{
    Put(d, w[1], w[2]);
    return true;
}

bool DoSet(Driver& d, const Words& w)
{
    d.variables[w[1]] = w[2];
    return true;
}

bool DoShortName(Driver& d, const Words& w)
{
    char path[MAX_PATH];
    DWORD n = GetShortPathNameA(w[2].c_str(), path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return Fail(d, "no short name for " + w[2]);
    d.variables[w[1]] = path;
    return true;
}

bool DoFolder(Driver& d, const Words& w)
{
    std::string path;
    if (!ReadRegistryString(w.size() > 2 ? w[2] : "HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", w[1],
                            &path))
        return Fail(d, "no shell folder " + w[1]);
    d.variables[w[1]] = path;
    Put(d, "folder." + w[1], path);
    return true;
}

bool DoStamp(Driver& d, const Words& w)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    char text[32];
    snprintf(text, sizeof text, "%.1f", (now.QuadPart - d.started.QuadPart) * 1000.0 / d.frequency.QuadPart);
    Put(d, w[1], text);
    return true;
}

// Processes

bool DoStart(Driver& d, const Words& w)
{
    if (d.target.hProcess) {
        CloseHandle(d.target.hProcess);
        CloseHandle(d.target.hThread);
    }
    d.target = PROCESS_INFORMATION();
    d.dialog = NULL;
    Unwatch(d);
    std::string error;
    if (!StartProcess(w[1], w.size() > 2 ? w[2] : "", &d.target, &error, w.size() > 3 ? w[3] : ""))
        return Fail(d, error);
    return true;
}

bool DoWaitExit(Driver& d, const Words& w)
{
    DWORD code = 0;
    std::set<HWND> known(d.used);
    for (HWND dialog : ProcessDialogs(d.target.dwProcessId))
        known.insert(dialog);
    std::string seen;
    std::set<HWND> windows;
    // Dialogs too short-lived to be polled are in the log.
    int logged = d.log->count;
    const bool ok = WaitFor(d, "the program to end", false, [&] {
        for (; logged < d.log->count; ++logged) {
            const LoggedWindow w = ReadLogged(d, logged);
            windows.insert(LoggedHandle(w));
            if (known.insert(LoggedHandle(w)).second)
                seen += (seen.empty() ? "" : "|") + std::string(w.caption);
        }
        for (HWND dialog : ProcessDialogs(d.target.dwProcessId)) {
            if (known.insert(dialog).second)
                seen += (seen.empty() ? "" : "|") + WindowText(dialog);
        }
        for (HWND window : ProcessWindows(d.target.dwProcessId))
            windows.insert(window);
        return Exited(d.target.hProcess, &code);
    });
    Put(d, w[1] + ".seen", seen);
    Put(d, w[1] + ".windows", static_cast<long>(windows.size()));
    if (!ok)
        return false;
    Put(d, w[1], static_cast<long>(code));
    return true;
}

bool DoSpawn(Driver& d, const Words& w)
{
    PROCESS_INFORMATION info = {};
    std::string error;
    if (!StartProcess(w[2], w.size() > 3 ? w[3] : "", &info, &error, w.size() > 4 ? w[4] : ""))
        return Fail(d, error);
    CloseHandle(info.hThread);
    d.helpers[w[1]] = info.hProcess;
    d.helperIds[w[1]] = info.dwProcessId;
    return true;
}

bool Helper(Driver& d, const std::string& name, HANDLE* process)
{
    *process = d.helpers[name];
    return *process ? true : Fail(d, "no helper named " + name);
}

bool DoRunning(Driver& d, const Words& w)
{
    HANDLE process;
    DWORD code = 0;
    if (!Helper(d, w[1], &process))
        return false;
    Put(d, w[2], Exited(process, &code) ? 0L : 1L);
    return true;
}

bool DoWaitGone(Driver& d, const Words& w)
{
    HANDLE process;
    DWORD code = 0;
    if (!Helper(d, w[1], &process) || !WaitFor(d, w[1] + " to end", false, [&] { return Exited(process, &code); }))
        return false;
    Put(d, w[2], static_cast<long>(code));
    return true;
}

// Dialogs

// Waits for a dialog of process (the target when 0) and makes it current: a
// message box or not, with this caption (any when empty), and when fresh
// never one that was current before. For the target the log is asked
// first, from the current dialog on: one still open is preferred, and one
// that has come and gone unseen counts as well (probes then read what the
// log kept of it); so does, last, the latest such dialog made current.
bool FindDialog(Driver& d, bool wantMessageBox, const std::string& caption, bool fresh, DWORD process = 0)
{
    if (!process && !d.target.hProcess)
        return Fail(d, "no program started");
    if (!process)
        process = d.target.dwProcessId;
    const std::string what = wantMessageBox ? "a message box" : "the dialog \"" + caption + "\"";
    const bool target = process == d.target.dwProcessId;
    auto take = [&](HWND dialog, int logged) {
        d.dialog = dialog;
        d.logged = logged;
        if (target)
            d.logFrom = logged >= 0 ? logged : static_cast<int>(d.log->count);
        if (logged >= 0 && !wantMessageBox)
            d.lastLogged = logged;
        d.used.insert(dialog);
        return true;
    };
    const bool found = WaitFor(d, what, true, [&] {
        int closed = -1;
        for (int i = d.logFrom; target && i < d.log->count; ++i) {
            const LoggedWindow w = ReadLogged(d, i);
            const HWND dialog = LoggedHandle(w);
            if ((LoggedMessageText(w) != NULL) != wantMessageBox || (!caption.empty() && w.caption != caption) ||
                (fresh && d.used.count(dialog)))
                continue;
            if (IsOpen(w))
                return take(dialog, i);
            if (closed < 0 && !d.used.count(dialog))
                closed = i;
        }
        if (closed >= 0)
            return take(LoggedHandle(ReadLogged(d, closed)), closed);
        for (HWND dialog : ProcessDialogs(process)) {
            if (IsMessageBox(dialog) != wantMessageBox)
                continue;
            if (!caption.empty() && WindowText(dialog) != caption)
                continue;
            if (fresh && d.used.count(dialog))
                continue;
            return take(dialog, target ? LogIndexOf(d, dialog) : -1);
        }
        // The dialog looked at before a question, closed while it was asked.
        if (target && !fresh && !wantMessageBox && d.lastLogged >= 0 &&
            (caption.empty() || ReadLogged(d, d.lastLogged).caption == caption))
            return take(LoggedHandle(ReadLogged(d, d.lastLogged)), d.lastLogged);
        return false;
    });
    return found && (!target || !IsWindow(d.dialog) || Watch(d, d.dialog));
}

bool DoDialog(Driver& d, const Words& w)
{
    return FindDialog(d, false, w[1], false);
}

bool DoNewDialog(Driver& d, const Words& w)
{
    return FindDialog(d, false, w[1], true);
}

bool DoMessageBox(Driver& d, const Words& w)
{
    return FindDialog(d, true, w.size() > 1 ? w[1] : "", false);
}

bool DoHelperMessageBox(Driver& d, const Words& w)
{
    HANDLE process;
    if (!Helper(d, w[1], &process))
        return false;
    return FindDialog(d, true, w.size() > 2 ? w[2] : "", false, d.helperIds[w[1]]);
}

bool DoGone(Driver& d, const Words&)
{
    HWND dialog = d.dialog;
    return WaitFor(d, "the dialog to close", false, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
}

bool DoDialogs(Driver& d, const Words& w)
{
    Put(d, w[1], d.target.hProcess ? static_cast<long>(ProcessDialogs(d.target.dwProcessId).size()) : 0L);
    return true;
}

bool DoClick(Driver& d, const Words& w)
{
    int id = 0;
    if (!ControlId(d, w[1], &id))
        return false;
    HWND button = NULL;
    bool closed = false;
    if (!WaitFor(d, "control " + w[1] + " to be enabled", true, [&] {
            button = GetDlgItem(d.dialog, id);
            closed = !IsWindow(d.dialog);
            return closed || (button && IsWindowEnabled(button) && IsWindowVisible(button));
        }))
        return false;
    if (closed)
        return Fail(d, "the dialog closed before " + w[1] + " could be clicked");
    PostMessageA(button, BM_CLICK, 0, 0);
    return true;
}

// What a probe reads of a control. A logged dialog answers from the log,
// open or closed; any other from the control itself, for the part asked.
enum ControlPart { PART_TEXT, PART_ENABLED, PART_CHECKED, PART_PROGRESS };

bool ReadControl(Driver& d, const std::string& word, ControlPart part, LoggedControl* state)
{
    int id = 0;
    if (!ControlId(d, word, &id))
        return false;
    LoggedWindow logged;
    if (CurrentLogged(d, &logged)) {
        const LoggedControl* control = LoggedControlOf(logged, id);
        if (!control)
            return Fail(d, "the dialog has no control " + word);
        *state = *control;
        return true;
    }
    HWND control;
    if (!FindControl(d, word, &control))
        return false;
    DWORD_PTR checked = 0;
    switch (part) {
    case PART_TEXT:
        snprintf(state->text, sizeof state->text, "%s", WindowText(control).c_str());
        break;
    case PART_ENABLED:
        state->enabled = IsWindowEnabled(control) ? 1 : 0;
        break;
    case PART_CHECKED:
        SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &checked);
        state->checked = static_cast<LONG>(checked);
        break;
    case PART_PROGRESS: {
        int pos = 0, low = 0, high = 0;
        if (!ReadProgress(control, &pos, &low, &high))
            return Fail(d, "the progress bar does not answer");
        state->pos = pos;
        state->low = low;
        state->high = high;
        break;
    }
    }
    return true;
}

bool DoCaption(Driver& d, const Words& w)
{
    LoggedWindow logged;
    Put(d, w[1], CurrentLogged(d, &logged) ? std::string(logged.caption) : WindowText(d.dialog));
    return true;
}

bool DoMessageText(Driver& d, const Words& w)
{
    LoggedWindow logged;
    if (CurrentLogged(d, &logged)) {
        const LoggedControl* text = LoggedMessageText(logged);
        Put(d, w[1], text ? text->text : "");
    } else {
        Put(d, w[1], MessageBoxText(d.dialog));
    }
    return true;
}

bool DoOwner(Driver& d, const Words& w)
{
    LoggedWindow logged;
    HWND owner = CurrentLogged(d, &logged) ? static_cast<HWND>(ULongToHandle(logged.owner))
                                           : GetWindow(d.dialog, GW_OWNER);
    const int ownerLogged = owner ? LogIndexOf(d, owner, true) : -1;
    Put(d, w[1], !owner ? std::string("<none>")
                 : ownerLogged >= 0 ? std::string(ReadLogged(d, ownerLogged).caption)
                                    : WindowText(owner));
    return true;
}

bool DoHas(Driver& d, const Words& w)
{
    int id = 0;
    if (!ControlId(d, w[1], &id))
        return false;
    LoggedWindow logged;
    const bool has =
        CurrentLogged(d, &logged) ? LoggedControlOf(logged, id) != NULL : GetDlgItem(d.dialog, id) != NULL;
    Put(d, w[2], has ? 1L : 0L);
    return true;
}

bool DoText(Driver& d, const Words& w)
{
    LoggedControl control;
    if (!ReadControl(d, w[1], PART_TEXT, &control))
        return false;
    Put(d, w[2], control.text);
    return true;
}

bool DoEnabled(Driver& d, const Words& w)
{
    LoggedControl control;
    if (!ReadControl(d, w[1], PART_ENABLED, &control))
        return false;
    Put(d, w[2], static_cast<long>(control.enabled));
    return true;
}

bool DoChecked(Driver& d, const Words& w)
{
    LoggedControl control;
    if (!ReadControl(d, w[1], PART_CHECKED, &control))
        return false;
    Put(d, w[2], static_cast<long>(control.checked));
    return true;
}

bool DoSize(Driver& d, const Words& w)
{
    HWND control;
    if (!IsWindow(d.dialog))
        return Fail(d, "the dialog has closed");
    if (!FindControl(d, w[1], &control))
        return false;
    RECT r;
    GetWindowRect(control, &r);
    Put(d, w[2], std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
    return true;
}

// Every dialog the watched thread shows is logged with the positions its
// bar is given; this only checks that the current one is.
bool DoHookProgress(Driver& d, const Words&)
{
    if (IsWindow(d.dialog) && !Watch(d, d.dialog))
        return false;
    return d.logged >= 0 ? true : Fail(d, "the dialog was shown before its thread was watched");
}

bool DoProgress(Driver& d, const Words& w)
{
    LoggedControl bar;
    if (!ReadControl(d, w[1], PART_PROGRESS, &bar))
        return false;
    Put(d, w[2] + ".pos", static_cast<long>(bar.pos));
    Put(d, w[2] + ".low", static_cast<long>(bar.low));
    Put(d, w[2] + ".high", static_cast<long>(bar.high));
    return true;
}

bool DoWaitProgress(Driver& d, const Words& w)
{
    LoggedControl bar;
    if (!ReadControl(d, w[1], PART_PROGRESS, &bar))
        return false;
    const bool given = w.size() > 2;
    const int above = given ? atoi(w[2].c_str()) : 0;
    return WaitFor(d, "the progress bar to move", true, [&] {
        return ReadControl(d, w[1], PART_PROGRESS, &bar) && bar.pos > (given ? above : bar.low);
    });
}

// The bar lives as long as its dialog; keeps the furthest position seen,
// and for a logged dialog every position its thread was given.
bool DoWatchProgress(Driver& d, const Words& w)
{
    LoggedControl bar;
    if (!ReadControl(d, w[1], PART_PROGRESS, &bar))
        return false;
    int maxPos = -1, seenHigh = -1;
    HWND dialog = d.dialog;
    LoggedWindow logged;
    const DWORD poll = d.pollMs;
    d.pollMs = 2;
    bool ok = WaitFor(d, "the progress dialog to close", false, [&] {
        if (ReadControl(d, w[1], PART_PROGRESS, &bar)) {
            if (bar.pos > maxPos)
                maxPos = bar.pos;
            seenHigh = bar.high;
        }
        return CurrentLogged(d, &logged) ? !IsOpen(logged) : !IsWindow(dialog) || !IsWindowVisible(dialog);
    });
    d.pollMs = poll;
    Put(d, w[2] + ".maxpos", maxPos);
    Put(d, w[2] + ".high", seenHigh);
    if (CurrentLogged(d, &logged)) {
        Put(d, w[2] + ".given", static_cast<long>(logged.highest));
        Put(d, w[2] + ".last", static_cast<long>(logged.last));
        Put(d, w[2] + ".updates", static_cast<long>(logged.updates));
        char span[32];
        snprintf(span, sizeof span, "%.1f", (logged.lastTime - logged.firstTime) * 1000.0 / d.frequency.QuadPart);
        Put(d, w[2] + ".span", span);
    }
    return ok;
}

// Screen

bool DoShot(Driver& d, const Words& w)
{
    return TakeShot(d, w[1]);
}

bool DoPixel(Driver& d, const Words& w)
{
    long colour = d.lastShot.Pixel(atoi(w[1].c_str()), atoi(w[2].c_str()));
    Put(d, w[3], colour < 0 ? std::string("outside") : Hex6(colour));
    return true;
}

bool DoCompare(Driver& d, const Words& w)
{
    Picture picture;
    if (!LoadPicture(w[1], w[2], &picture))
        return Fail(d, "cannot read the picture " + w[1]);
    const int left = atoi(w[3].c_str()), top = atoi(w[4].c_str());
    long mismatches = 0;
    std::string first;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const long want = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            const long got = d.lastShot.Pixel(left + x, top + y);
            if (want == got)
                continue;
            if (mismatches++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " +
                        (got < 0 ? std::string("outside") : Hex6(got)) + " for " + Hex6(want);
        }
    }
    Put(d, w[5] + ".pixels", static_cast<long>(picture.pixels.size()));
    Put(d, w[5] + ".mismatches", mismatches);
    Put(d, w[5] + ".first", first);
    return true;
}

bool DoCompareMapped(Driver& d, const Words& w)
{
    Picture picture;
    if (!LoadPicture(w[1], w[1], &picture))
        return Fail(d, "cannot read the picture " + w[1]);
    const int left = atoi(w[2].c_str()), top = atoi(w[3].c_str());
    std::map<int, std::set<long>> shown;
    std::set<long> colours;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const long got = d.lastShot.Pixel(left + x, top + y);
            shown[picture.indices[static_cast<size_t>(y) * picture.width + x]].insert(got);
            colours.insert(got);
        }
    }
    long inconsistent = 0;
    for (auto& index : shown)
        inconsistent += index.second.size() > 1 ? 1 : 0;
    Put(d, w[4] + ".indices", static_cast<long>(shown.size()));
    Put(d, w[4] + ".inconsistent", inconsistent);
    Put(d, w[4] + ".colours", static_cast<long>(colours.size()));
    return true;
}

// Windows of any process

bool DoWaitClass(Driver& d, const Words& w)
{
    return WaitFor(d, "a window of class " + w[1], false, [&] { return FindWindowOfClass(w[1]) != NULL; });
}

bool DoHasClass(Driver& d, const Words& w)
{
    Put(d, w[2], FindWindowOfClass(w[1]) ? 1L : 0L);
    return true;
}

// Files

bool DoExists(Driver& d, const Words& w)
{
    Put(d, w[2], PathExists(w[1]) ? 1L : 0L);
    return true;
}

bool DoWaitPath(Driver& d, const Words& w, bool want)
{
    return WaitFor(d, w[1] + (want ? " to appear" : " to go"), false, [&] { return PathExists(w[1]) == want; });
}

bool DoWaitExists(Driver& d, const Words& w)
{
    return DoWaitPath(d, w, true);
}

bool DoWaitAbsent(Driver& d, const Words& w)
{
    return DoWaitPath(d, w, false);
}

bool DoWrite(Driver& d, const Words& w)
{
    FILE* f = fopen(w[1].c_str(), "wb");
    if (!f || fwrite(w[2].data(), 1, w[2].size(), f) != w[2].size() || fclose(f) != 0)
        return Fail(d, "cannot write " + w[1]);
    return true;
}

bool DoMkdir(Driver& d, const Words& w)
{
    if (!CreateDirectoryA(w[1].c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Fail(d, "cannot create " + w[1]);
    return true;
}

bool DoCopy(Driver& d, const Words& w)
{
    if (!CopyFileA(w[1].c_str(), w[2].c_str(), FALSE))
        return Fail(d, "cannot copy " + w[1] + " to " + w[2]);
    return true;
}

bool DoLock(Driver& d, const Words& w)
{
    HANDLE file =
        CreateFileA(w[1].c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(d, "cannot open " + w[1]);
    d.locks[w[2]] = file;
    return true;
}

bool DoUnlock(Driver& d, const Words& w)
{
    if (!d.locks[w[1]])
        return Fail(d, "nothing locked as " + w[1]);
    CloseHandle(d.locks[w[1]]);
    d.locks.erase(w[1]);
    return true;
}

// Registry and shortcuts

bool DoReg(Driver& d, const Words& w)
{
    std::string text, kind;
    bool present = ReadRegistryString(w[1], w[2], w[3], &text, &kind);
    Put(d, w[4] + ".present", present ? 1L : 0L);
    Put(d, w[4], text);
    Put(d, w[4] + ".type", kind);
    return true;
}

bool DoRegKey(Driver& d, const Words& w)
{
    Put(d, w[3], RegistryKeyExists(w[1], w[2]) ? 1L : 0L);
    return true;
}

bool DoRegSet(Driver& d, const Words& w)
{
    if (!WriteRegistryString(w[1], w[2], w[3], w[4]))
        return Fail(d, "cannot set " + w[2] + "\\" + w[3]);
    return true;
}

bool DoLink(Driver& d, const Words& w)
{
    ShortcutInfo info;
    bool present = ReadShortcut(w[1], &info);
    Put(d, w[2] + ".present", present ? 1L : 0L);
    if (present) {
        Put(d, w[2] + ".target", info.target);
        Put(d, w[2] + ".args", info.arguments);
        Put(d, w[2] + ".desc", info.description);
        Put(d, w[2] + ".icon", info.iconFile);
        Put(d, w[2] + ".iconindex", info.iconIndex);
    }
    return true;
}

struct Command {
    const char* name;
    size_t least, most;  // arguments
    bool needsDialog;
    bool (*run)(Driver& d, const Words& w);
};

const Command Commands[] = {
    {"timeout", 1, 1, false, DoTimeout},
    {"poll", 1, 1, false, DoPoll},
    {"sleep", 1, 1, false, DoSleep},
    {"echo", 2, 2, false, DoEcho},
    {"set", 2, 2, false, DoSet},
    {"short_name", 2, 2, false, DoShortName},
    {"folder", 1, 2, false, DoFolder},
    {"stamp", 1, 1, false, DoStamp},
    {"start", 1, 3, false, DoStart},
    {"wait_exit", 1, 1, false, DoWaitExit},
    {"spawn", 2, 4, false, DoSpawn},
    {"wait_gone", 2, 2, false, DoWaitGone},
    {"running", 2, 2, false, DoRunning},
    {"dialog", 1, 1, false, DoDialog},
    {"new_dialog", 1, 1, false, DoNewDialog},
    {"msgbox", 0, 1, false, DoMessageBox},
    {"helper_msgbox", 1, 2, false, DoHelperMessageBox},
    {"gone", 0, 0, false, DoGone},
    {"dialogs", 1, 1, false, DoDialogs},
    {"click", 1, 1, true, DoClick},
    {"caption", 1, 1, true, DoCaption},
    {"msgtext", 1, 1, true, DoMessageText},
    {"owner", 1, 1, true, DoOwner},
    {"text", 2, 2, true, DoText},
    {"has", 2, 2, true, DoHas},
    {"enabled", 2, 2, true, DoEnabled},
    {"checked", 2, 2, true, DoChecked},
    {"size", 2, 2, true, DoSize},
    {"hook_progress", 0, 0, true, DoHookProgress},
    {"progress", 2, 2, true, DoProgress},
    {"wait_progress", 1, 2, true, DoWaitProgress},
    {"watch_progress", 2, 2, true, DoWatchProgress},
    {"shot", 1, 1, false, DoShot},
    {"pixel", 3, 3, false, DoPixel},
    {"compare", 5, 5, false, DoCompare},
    {"compare_mapped", 4, 4, false, DoCompareMapped},
    {"wait_class", 1, 1, false, DoWaitClass},
    {"has_class", 2, 2, false, DoHasClass},
    {"exists", 2, 2, false, DoExists},
    {"wait_exists", 1, 1, false, DoWaitExists},
    {"wait_absent", 1, 1, false, DoWaitAbsent},
    {"write", 2, 2, false, DoWrite},
    {"mkdir", 1, 1, false, DoMkdir},
    {"copy", 2, 2, false, DoCopy},
    {"lock", 2, 2, false, DoLock},
    {"unlock", 1, 1, false, DoUnlock},
    {"reg", 4, 4, false, DoReg},
    {"regkey", 3, 3, false, DoRegKey},
    {"reg_set", 4, 4, false, DoRegSet},
    {"link", 2, 2, false, DoLink},
};

bool Run(Driver& d, const Words& w)
{
    for (const Command& command : Commands) {
        if (w[0] != command.name)
            continue;
        const size_t given = w.size() - 1;
        if (given < command.least || given > command.most)
            return Fail(d, w[0] + " takes " + std::to_string(command.least) +
                               (command.most == command.least ? "" : " to " + std::to_string(command.most)) +
                               " argument(s)");
        if (command.needsDialog && (!d.dialog || (d.logged < 0 && !IsWindow(d.dialog))))
            return Fail(d, "no current dialog");
        return command.run(d, w);
    }
    return Fail(d, "unknown command");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: e2e_driver SCRIPT RESULTS SHOTDIR\n");
        return 2;
    }
    FILE* script = fopen(argv[1], "rb");
    Driver d;
    d.results = fopen(argv[2], "wb");
    d.shotDir = argv[3];
    if (!script || !d.results) {
        fprintf(stderr, "e2e_driver: cannot open %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    // Shots of several runs in one directory keep one sequence.
    CreateDirectoryA(d.shotDir.c_str(), NULL);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((d.shotDir + "\\*.bmp").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            ++d.shotCount;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(WindowLog), WINDOW_LOG_NAME);
    d.log = mapping ? static_cast<WindowLog*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(WindowLog))) : NULL;
    d.logChanged = CreateEventA(NULL, FALSE, FALSE, WINDOW_LOG_EVENT);
    if (!d.log || !d.logChanged) {
        fprintf(stderr, "e2e_driver: cannot share the window log\n");
        return 2;
    }
    Unwatch(d);
    CoInitialize(NULL);
    QueryPerformanceFrequency(&d.frequency);
    QueryPerformanceCounter(&d.started);

    char buffer[4096];
    int lineNumber = 0;
    int status = 0;
    while (fgets(buffer, sizeof buffer, script)) {
        ++lineNumber;
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        Words words = Split(Expand(d, line));
        if (words.empty() || words[0][0] == '#')
            continue;
        if (!Run(d, words)) {
            Put(d, "error", "line " + std::to_string(lineNumber) + " (" + line + "): " + d.error);
            fprintf(stderr, "e2e_driver: line %d (%s): %s\n", lineNumber, line.c_str(), d.error.c_str());
            DescribeScreen(d);
            TakeShot(d, "failure");
            status = 1;
            break;
        }
    }
    if (status == 0)
        Put(d, "done", 1L);
    for (auto& lock : d.locks)
        CloseHandle(lock.second);
    Unwatch(d);
    fclose(d.results);
    fclose(script);
    CoUninitialize();
    return status;
}

// Self-deletion of the uninstaller: a running program cannot delete its own
// file, so a small batch file in the root of the current drive does it once
// the process has ended, then removes the install folder if it is empty and
// deletes itself.
#ifndef PINEMARSH_UNINSTALL_SELF_DELETE_H
#define PINEMARSH_UNINSTALL_SELF_DELETE_H

// Writes "\DelUS.bat" and starts it hidden, suspended until its priorities
// are set, at idle priority.
void ScheduleSelfDeletion();

#endif

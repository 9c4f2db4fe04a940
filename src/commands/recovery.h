// The recovery copy: while the editor runs, all its pages are kept in a TXT picture that `h`
// loads back, so that work survives Esc, a crash or a power cut.
//
// Every running editor has a copy of its own in the recovery folder
// ($XDG_STATE_HOME/lumagrid, XDG_STATE_HOME defaulting to ~/.local/state), named by its
// settings, its start and its process:
//     recovery-<x>x<y>x<c>-<b>-<s>-<yyyymmdd>-<hhmmss>-<pid>.txt
// and holds a lock (flock) on "<copy>.lock" from start to end; no other run ever writes that
// name. A copy whose lock nobody holds belongs to no running editor: the next editor that
// starts offers it (restore, keep for later, discard) and otherwise leaves it alone. Copies of
// no running editor that were last written more than RECOVERY_KEEP_DAYS ago are removed at
// start.
//
// The copy is written whole through a temporary file like every save, whenever pages
// changed, at most every RECOVERY_MS, and at Esc or when the window is closed. The timer
// only takes a snapshot of the pages (one copy of their dots); a thread of its own writes it
// and waits for the disk, so a slow disk never stalls the window.
#pragma once

#include <string>

#include "core/lumagrid.h"

namespace lg {

constexpr int64_t RECOVERY_MS = 2000;
constexpr int RECOVERY_KEEP_DAYS = 7;

// The recovery folder from the environment's LUMAGRID_RECOVERY, XDG_STATE_HOME and HOME
// (each may be null). Empty when LUMAGRID_RECOVERY is "off" or when neither names an absolute
// folder.
std::string recoveryFolder(const char* toggle, const char* statehome, const char* home);

// Start-up, with the time `now` (seconds since 1970): creates the folder, takes this run's
// copy name and its lock, removes copies older than RECOVERY_KEEP_DAYS that no running
// editor holds, and claims the others that no running editor holds (their locks are held
// until offerRecoveryCopies). Gives the text of the "Recovery" box when no copy can be kept
// (the folder cannot be created, no name can be taken), else nothing. An empty folder, or a
// display of more levels than a TXT picture holds, keeps no copy and says nothing.
std::string startRecovery(Lumagrid& app, const std::string& folder, int64_t now);

// Asks the dialogs (askRecovery) what becomes of each claimed copy, newest first, and does
// it: Restore puts its pages in place of the blank start page (a second one after those),
// writes this run's copy at once and then removes the restored file; Discard removes the
// file; Keep leaves it for a later run. A copy of another size or number of levels cannot be
// restored here: its offer names the settings to start with. A restored copy that does not
// read shows the "LoadPic" box and is kept. Gives the number of copies restored.
int offerRecoveryCopies(Lumagrid& app);

// From the display's timer at elapsed milliseconds `now`: hands a snapshot of the pages to
// the writer when pages changed since the last copy, the writer is idle, no load holds the
// pages (RecoveryState::hold) and the copy is due (RECOVERY_MS after the last, longer when
// writing takes long). True when a write failed and the one before had not: the caller says
// so once.
bool recoveryTick(Lumagrid& app, int64_t now);

// The box "Recovery" for a copy that cannot be written (recoveryTick gave true): names the
// file and says that until a copy is written again the pages are kept only by a save.
void reportRecoveryFailure(Lumagrid& app);

// Waits until a copy being written is on disk (tests, and before a write at once).
void settleRecovery(Lumagrid& app);

// The editor ends (Esc, the window closed): writes the copy at once if pages changed since
// the last one, stops the writer and gives up the lock. The copy stays for a later run.
void endRecovery(Lumagrid& app);

// Gives up everything without writing, as when the editor dies: the writer is stopped (a
// write in progress is finished) and the locks are released, their files left in place.
void releaseRecovery(Lumagrid& app);

}  // namespace lg

/*
 * Keeps one row per book in download_claims naming the process id and run that own the book's
 * download, with when the claim was taken and last renewed. ClaimDownload reads and writes that
 * row in one transaction, taking it over when OwnerAlive judges the holder gone.
 * RenewDownloadClaim refreshes the heartbeat, and ReleaseDownloadClaim deletes the row. Beside the
 * rows, a process-wide set of the runs holding a claim now lets a claim of this very process be
 * judged by its run rather than by pid or heartbeat.
 */
#include "downloads/download_claims.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

namespace {

// The runs of this process that hold a claim now: a claim of this process
// whose run is not among them was left behind and is taken over.
std::mutex heldMutex;
std::set<std::int64_t>& HeldRuns() {
  static std::set<std::int64_t> runs;
  return runs;
}

bool RunHeld(std::int64_t run) {
  std::lock_guard<std::mutex> lock(heldMutex);
  return HeldRuns().count(run) > 0;
}

void SetRunHeld(std::int64_t run, bool held) {
  std::lock_guard<std::mutex> lock(heldMutex);
  if (held) {
    HeldRuns().insert(run);
  } else {
    HeldRuns().erase(run);
  }
}

// A pid of zero or below counts as dead, since kill with 0 or a negative pid addresses process
// groups rather than one process.
bool ProcessAlive(std::int64_t pid) {
  if (pid <= 0) return false;
  // No signal is sent; EPERM means the process is there but not ours.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Within this process the pid test would always pass, so the held-runs set decides and the
// heartbeat is not looked at. For another process both checks must hold: with now 1000 and
// renewedAt 900 the gap of 100 is under 120 and the owner is alive, while at renewedAt 880 the gap
// of 120 is not, and the claim is taken over even though the pid still answers.
bool OwnerAlive(const DownloadClaim& claim, std::int64_t now) {
  if (claim.owner.pid == ::getpid()) return RunHeld(claim.owner.run);
  return ProcessAlive(claim.owner.pid) && now - claim.renewedAt < kDownloadClaimStaleSeconds;
}

constexpr const char* kClaimColumns =
    "SELECT pid, run, since, heartbeat FROM download_claims WHERE site = ?1 AND book_id = ?2";

// Leaves *failed untouched when a row is found; with no row it tells a failed step from an empty
// result.
std::optional<DownloadClaim> ReadClaim(SqliteDb& db, const BookKey& key, bool* failed) {
  Statement statement(db, kClaimColumns);
  statement.Bind(1, key.site).Bind(2, key.bookId);
  if (statement.Step()) {
    DownloadClaim claim;
    claim.owner.pid = statement.Integer(0);
    claim.owner.run = statement.Integer(1);
    claim.since = statement.Integer(2);
    claim.renewedAt = statement.Integer(3);
    return claim;
  }
  *failed = statement.Failed();
  return std::nullopt;
}

}  // namespace

DownloadOwner NewDownloadOwner() {
  static std::atomic<std::int64_t> lastRun{0};
  DownloadOwner owner;
  owner.pid = ::getpid();
  // Pre-increment from 0 makes the first run 1, so the default run 0 never names a real owner.
  owner.run = ++lastRun;
  return owner;
}

ClaimAnswer ClaimDownload(LibraryStore& store, const BookKey& key, const DownloadOwner& owner,
                          DownloadClaim* holder, GbkText* error) {
  const std::int64_t now = store.Now();
  return store.WithDb([&](SqliteDb& db) {
    // BEGIN IMMEDIATE: the look and the write are one step for every store
    // on the file.
    Transaction transaction(db);
    bool failed = false;
    const std::optional<DownloadClaim> held =
        transaction.ok() ? ReadClaim(db, key, &failed) : std::nullopt;
    if (!transaction.ok() || failed) {
      NoteLibraryError(db, error);
      return ClaimAnswer::kFailed;
    }
    // The same owner claiming again rewrites its row in place and keeps the original since.
    const bool mine = held && held->owner.pid == owner.pid && held->owner.run == owner.run;
    if (held && !mine && OwnerAlive(*held, now)) {
      if (holder) *holder = *held;
      return ClaimAnswer::kBusy;
    }
    Statement write(db, R"sql(
INSERT OR REPLACE INTO download_claims (site, book_id, pid, run, since, heartbeat)
VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql");
    write.Bind(1, key.site)
        .Bind(2, key.bookId)
        .Bind(3, owner.pid)
        .Bind(4, owner.run)
        .Bind(5, mine ? held->since : now)
        .Bind(6, now);
    // The run is held before the claim can be seen: a store of this process
    // that reads the claim the moment it is committed finds its owner alive.
    const bool ours = owner.pid == ::getpid();
    // A run that already held, such as the same owner claiming twice, is not dropped from the set
    // if this write fails.
    const bool heldBefore = ours && RunHeld(owner.run);
    if (ours) SetRunHeld(owner.run, true);
    if (!write.Run() || !transaction.Commit()) {
      if (ours && !heldBefore) SetRunHeld(owner.run, false);
      NoteLibraryError(db, error);
      return ClaimAnswer::kFailed;
    }
    if (holder) *holder = {owner, mine ? held->since : now, now};
    return ClaimAnswer::kClaimed;
  });
}

bool RenewDownloadClaim(LibraryStore& store, const BookKey& key, const DownloadOwner& owner,
                        GbkText* error) {
  const std::int64_t now = store.Now();
  return store.WithDb([&](SqliteDb& db) {
    Statement statement(db, R"sql(
UPDATE download_claims SET heartbeat = ?5
WHERE site = ?1 AND book_id = ?2 AND pid = ?3 AND run = ?4)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId).Bind(3, owner.pid).Bind(4, owner.run);
    statement.Bind(5, now);
    if (!statement.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    // With no transaction, the pid and run match alone makes the update touch nothing once another
    // owner replaced the row; that returns false with error left empty, unlike a store failure.
    return db.ChangedRows() > 0;
  });
}

bool ReleaseDownloadClaim(LibraryStore& store, const BookKey& key, const DownloadOwner& owner,
                          GbkText* error) {
  // The run leaves the set before the delete, so even if the delete fails, stores of this process
  // see the owner gone and can take the claim over.
  if (owner.pid == ::getpid()) SetRunHeld(owner.run, false);
  return store.WithDb([&](SqliteDb& db) {
    Statement statement(db, R"sql(
DELETE FROM download_claims WHERE site = ?1 AND book_id = ?2 AND pid = ?3 AND run = ?4)sql");
    statement.Bind(1, key.site).Bind(2, key.bookId).Bind(3, owner.pid).Bind(4, owner.run);
    if (!statement.Run()) {
      NoteLibraryError(db, error);
      return false;
    }
    return true;
  });
}

std::optional<DownloadClaim> FindDownloadClaim(LibraryStore& store, const BookKey& key,
                                               GbkText* error) {
  return store.WithDb([&](SqliteDb& db) {
    bool failed = false;
    std::optional<DownloadClaim> claim = ReadClaim(db, key, &failed);
    if (failed) NoteLibraryError(db, error);
    return claim;
  });
}

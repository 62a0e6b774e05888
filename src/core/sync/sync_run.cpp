/*
 * Runs one whole sync against a WebDAV folder and tests the connection. RunSync holds a
 * process-wide mutex throughout. It saves local changes before downloading anything and feeds
 * every accepted remote stamp into the hybrid clock. It then merges, applies the result to the
 * library and saves, and uploads its own file last. Remote files that are too large, gone,
 * unreadable or misnamed go to `refused`; any other server error ends the sync.
 */
#include "sync/sync_run.h"

#include <mutex>

#include "base/gbk_literal.h"
#include "library/library_settings.h"
#include "sync/sync_file.h"
#include "sync/sync_library.h"
#include "sync/sync_merge.h"

namespace {

std::mutex& RunMutex() {
  // A function-local static, built once on first call and shared by every RunSync;
  // TestSyncConnection does not take it.
  static std::mutex mutex;
  return mutex;
}

SyncOutcome Failed(const WebDavResult& result) {
  SyncOutcome outcome;
  outcome.serverError = result.error;
  outcome.error = WebDavMessage(result.error, result.status);
  return outcome;
}

SyncOutcome LibraryFailed(const GbkText& error) {
  SyncOutcome outcome;
  outcome.error = "同步时无法读写书库："_gbk + error;
  return outcome;
}

// Lists the folder, making it first when it is not there.
WebDavResult ListOrMake(WebDavFolder& folder, std::vector<WebDavEntry>* entries) {
  WebDavResult listed = folder.List(entries);
  // Only a missing folder is made; any other listing error is returned as it is.
  if (listed.error != WebDavError::kNotFound) return listed;
  const WebDavResult made = folder.Make();
  if (!made.ok()) return made;
  return folder.List(entries);
}

// Drops the entries stamped further ahead of the wall clock than any clock
// may run: they could otherwise win every comparison for years.
void DropFarFutureEntries(SyncFile* file, std::int64_t wallNowMs) {
  const std::int64_t limit = wallNowMs + kMaxClockLeadMs;
  std::erase_if(file->shelf, [limit](const SyncShelfEntry& e) { return e.stamp.wallMs > limit; });
  std::erase_if(file->progress,
                [limit](const SyncProgressEntry& e) { return e.stamp.wallMs > limit; });
}

}  // namespace

SyncOutcome RunSync(LibraryStore& store, const WebDavAccount& account, const SyncOptions& options) {
  std::lock_guard<std::mutex> lock(RunMutex());
  auto step = [&options](SyncStep s) {
    if (options.onStep) options.onStep(s);
  };
  GbkText error;
  const std::string machine = SyncMachineId(store, &error);
  if (machine.empty()) return LibraryFailed(error);

  WebDavFolder folder(account);
  step(SyncStep::kListing);
  std::vector<WebDavEntry> entries;
  const WebDavResult listed = ListOrMake(folder, &entries);
  if (!listed.ok()) return Failed(listed);

  // This computer's changes are stamped before anything of the others is
  // taken: a reading noticed now may have happened before their stamps.
  SyncFile own = LoadOwnSyncFile(store, machine);
  HybridClock clock(options.wallClock, own.clock);
  SyncLocalState local;
  if (!ReadSyncLocalState(store, &local, &error)) return LibraryFailed(error);
  RecordLocalChanges(&own, local, clock);
  // Saved now, so these stamps stay even when the server fails later in this run.
  if (!SaveOwnSyncFile(store, own, &error)) return LibraryFailed(error);

  SyncOutcome outcome;
  step(SyncStep::kReading);
  std::vector<SyncFile> others;
  for (const WebDavEntry& entry : entries) {
    const std::string other = MachineOfSyncFileName(entry.name);
    if (entry.folder || other.empty() || other == machine) continue;
    // The listed size is checked first so an oversized file is refused without downloading; Get is
    // capped too, since the file may have grown since the listing.
    if (entry.size > static_cast<std::int64_t>(kMaxSyncFileBytes)) {
      outcome.refused.push_back(entry.name + ": "_gbk + WebDavMessage(WebDavError::kTooLarge));
      continue;
    }
    const WebDavResult got = folder.Get(entry.name, kMaxSyncFileBytes);
    if (got.error == WebDavError::kTooLarge || got.error == WebDavError::kNotFound) {
      // Too large, or gone since the listing: left out like a bad file.
      outcome.refused.push_back(entry.name + ": "_gbk + WebDavMessage(got.error, got.status));
      continue;
    }
    // Any other server error ends the whole sync; files already read are dropped, and the library
    // keeps only the local changes saved above.
    if (!got.ok()) return Failed(got);
    SyncFile file;
    GbkText why;
    // A file whose recorded machine differs from its name is refused; when ReadSyncFile gave no
    // reason, the name-mismatch text is the message.
    if (!ReadSyncFile(got.body, &file, &why) || file.machine != other) {
      outcome.refused.push_back(entry.name + ": "_gbk +
                                (why.empty() ? "文件名与内容不符"_gbk : why));
      continue;
    }
    // Dropped before the clock receives them, so a far-future stamp cannot pull this computer's
    // clock ahead.
    DropFarFutureEntries(&file, clock.WallNow());
    clock.Receive(file.clock);
    for (const SyncShelfEntry& e : file.shelf) clock.Receive(e.stamp);
    for (const SyncProgressEntry& e : file.progress) clock.Receive(e.stamp);
    others.push_back(std::move(file));
  }

  step(SyncStep::kMerging);
  const SyncMergeResult merge = MergeSyncFiles(&own, others);
  // own.clock now includes the received stamps, so the next run's local changes are stamped after
  // them.
  own.clock = clock.Last();
  if (!ApplySyncMerge(store, merge, &error) || !SaveOwnSyncFile(store, own, &error))
    return LibraryFailed(error);
  outcome.booksAdded = static_cast<int>(merge.shelfAdded.size());
  outcome.booksRemoved = static_cast<int>(merge.shelfRemoved.size());
  outcome.offers = static_cast<int>(merge.offers.size());

  step(SyncStep::kWriting);
  const WebDavResult put = folder.Put(SyncFileName(machine), WriteSyncFile(own));
  if (!put.ok()) {
    // The library is already updated; keeping `refused` still tells the user which files were left
    // out.
    SyncOutcome failed = Failed(put);
    failed.refused = std::move(outcome.refused);
    return failed;
  }
  outcome.ok = true;
  return outcome;
}

SyncOutcome TestSyncConnection(const WebDavAccount& account) {
  WebDavFolder folder(account);
  std::vector<WebDavEntry> entries;
  const WebDavResult listed = ListOrMake(folder, &entries);
  if (!listed.ok()) return Failed(listed);
  SyncOutcome outcome;
  outcome.ok = true;
  return outcome;
}

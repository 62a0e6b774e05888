#pragma once

// Who runs a book's download now. A download claims its book in the library
// before it fetches anything and lets go when it ends, so that two downloads
// of one book (two windows, or a window and the command line) never write
// over each other's record and kept chapters.
//
// A claim names its owner: the process and, within it, the run. It is taken
// over when its owner is gone: the process has ended, or (within this
// process) the run is no longer running, or the owner has not renewed the
// claim for kDownloadClaimStaleSeconds (it hangs, or its process id now
// belongs to another program). A running download renews its claim every
// kDownloadClaimRenewSeconds.

#include <cstdint>
#include <optional>

#include "library/library_store.h"

inline constexpr std::int64_t kDownloadClaimStaleSeconds = 120;
inline constexpr std::int64_t kDownloadClaimRenewSeconds = 15;

struct DownloadOwner {
  std::int64_t pid = 0;  // the process
  std::int64_t run = 0;  // the run, among this process's downloads
};

struct DownloadClaim {
  DownloadOwner owner;
  std::int64_t since = 0;      // when the claim was taken (store clock)
  std::int64_t renewedAt = 0;  // its owner's last sign of life
};

// A new owner in this process: its process id and a run number of its own.
DownloadOwner NewDownloadOwner();

enum class ClaimAnswer {
  kClaimed,  // the book's download is `owner`'s now (also when it was already)
  kBusy,     // another live owner holds it: `holder` says who and since when
  kFailed,   // the store failed: `error` says why
};

// Claims the book's download for `owner` in one write transaction: two
// claims at once, from two stores on one file or two programs, give one
// kClaimed and one kBusy. A claim whose owner is gone is taken over.
ClaimAnswer ClaimDownload(LibraryStore& store, const BookKey& key, const DownloadOwner& owner,
                          DownloadClaim* holder = nullptr, GbkText* error = nullptr);

// Renews `owner`'s claim with the time now. False when the claim is no
// longer `owner`'s (another took it over as stale) or the store failed.
bool RenewDownloadClaim(LibraryStore& store, const BookKey& key, const DownloadOwner& owner,
                        GbkText* error = nullptr);

// Lets go of `owner`'s claim; another owner's claim stays. True also when
// there was none.
bool ReleaseDownloadClaim(LibraryStore& store, const BookKey& key, const DownloadOwner& owner,
                          GbkText* error = nullptr);

// The book's claim as stored, live or not, or nothing.
std::optional<DownloadClaim> FindDownloadClaim(LibraryStore& store, const BookKey& key,
                                               GbkText* error = nullptr);

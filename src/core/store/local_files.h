#pragma once

// Files and folders: the storage operations the program relies on.
//
// Paths are byte strings handed to the operating system unchanged. A path that
// holds a zero byte is refused by every function. Every function is
// thread-safe and reports failure through its result only.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/gbk_text.h"

// Who may read a file that a write creates. An existing file keeps its mode,
// except with kOwnerOnlyAlways.
enum class NewFileAccess {
  kShared,           // the usual mode (0666 less the umask)
  kOwnerOnly,        // 0600: readable and writable by its owner only
  kOwnerOnlyAlways,  // 0600 for a new file and an existing one alike, for files
                     // that hold a password: never readable by others
};

// Which entries FindFolderEntries returns.
enum class EntryKind {
  kFiles,    // entries that are not folders (a link counts as what it points to)
  kFolders,  // real folders, "." and ".." included; links to folders are left out
             // so that a recursive scan cannot run in circles
};

// Larger files are not read whole.
inline constexpr std::size_t kReadWholeFileMaxBytes = 64u << 20;

// True when an entry of that name exists (file, folder, or a link, even a
// dangling one).
bool FileExists(std::string_view path);

// Creates one folder level with `mode` (less the umask). True when the folder
// exists afterwards (an existing folder is no error); false otherwise, for
// example when the parent is missing. An existing folder's mode is not changed.
bool CreateFolder(std::string_view path, unsigned mode = 0777);

// Creates the folder and every missing folder above it, each with `mode`
// (less the umask). True when the folder exists afterwards. For places whose
// parents a fresh account may not have yet (~/.local/share).
bool CreateFolderPath(std::string_view path, unsigned mode = 0777);

// Deletes a folder with everything in it, depth first. Leading blanks of the
// path are skipped. Refused (false, nothing touched): an empty path, a path
// whose last part is "." or "..", a path that resolves to the root "/", and a
// path that is not a real folder (a file, or a link even to a folder). Links
// inside the folder are removed as links; what they point to is never
// touched. True when the folder is gone.
bool DeleteFolderTree(std::string_view path);

// Deletes the reading pages in `folder` (files named <digits>.html, written
// by the reader) and then the folder itself when nothing else is left in it.
// Anything the reader did not write (other files, folders, links) is left
// where it is, and so is the folder that holds it. True when the folder is
// gone or never existed.
bool DeleteReadingPages(std::string_view folder);

// Writes `bytes` as the whole content of the file at `path`, replacing an
// older file; its folder must exist. The bytes go to a draft in the same
// folder (IsDraftName) which then replaces the file in one step, so readers
// see the old content or the new, never part of it. A failed write leaves the
// old file as it was and removes its draft; only a process killed in the
// middle of a write leaves one (RemoveOldDrafts clears those). The draft is
// created exclusively and with the file's final access from the start, and
// its name is short, so any file name the folder takes fits as a draft too.
// After the replacement the folder itself is flushed to disk (as far as the
// file system supports it), so a power cut does not undo a finished write.
// An existing file keeps its mode (unless `access` is kOwnerOnlyAlways); a
// new one gets the mode `access` asks for. A path that is a link writes the
// file it points to. True on success.
bool WriteWholeFile(std::string_view path, std::string_view bytes,
                    NewFileAccess access = NewFileAccess::kShared);

// WriteWholeFile without flushing anything to disk, for a cache that lives
// for one run (the reading pages): the draft and its replacement alone keep
// a reader from seeing part of a file, and a power cut that loses the file
// loses nothing the next run needs.
bool WriteCacheFile(std::string_view path, std::string_view bytes);

// A file written whole from many pieces, for output too large to hold in
// memory at once (exported books). The pieces go to a draft in the target's
// folder (IsDraftName, created exclusively with the access WriteWholeFile
// would give); Commit flushes it and puts it in place of the target in one
// step, as WriteWholeFile does. A draft that is not committed is removed when
// Discard is called or the object is destroyed, so a failed or stopped write
// leaves neither a file nor a draft. One thread at a time.
class WholeFileDraft final {
 public:
  // Creates the draft for `path`; IsOpen tells whether that worked (not for a
  // folder, a missing folder or a path with a zero byte).
  explicit WholeFileDraft(std::string_view path, NewFileAccess access = NewFileAccess::kShared);
  ~WholeFileDraft();
  WholeFileDraft(const WholeFileDraft&) = delete;
  WholeFileDraft& operator=(const WholeFileDraft&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The draft's descriptor, open for writing (-1 when not open), for writers
  // that also seek; the object keeps owning it.
  int Descriptor() const { return fd_; }
  // The draft's path ("" when not open).
  const std::string& DraftPath() const { return draftPath_; }
  // Appends `bytes` at the descriptor's position. False when not open or the
  // write fails.
  bool Write(std::string_view bytes);
  // Flushes and closes the draft and replaces the target with it, then flushes
  // the folder. False (and the draft removed) when anything fails; the object
  // is closed afterwards either way.
  // kNoFlush skips both flushes (WriteCacheFile).
  enum class Flush { kToDisk, kNoFlush };
  bool Commit(Flush flush = Flush::kToDisk);
  // Removes the draft unless it was committed. Safe to call more than once.
  void Discard();

 private:
  int directoryFd_ = -1;
  int fd_ = -1;
  std::string draftName_;
  std::string draftPath_;
  std::string targetName_;
  std::optional<unsigned> keptMode_;
};

// Whether `name` (a name in a folder, no path) is one WriteWholeFile gives its
// drafts: ".tv-" and six letters or digits. Hidden, and ending in no
// extension, so folder scans for "*.ini" or "*.html" never see a draft.
bool IsDraftName(std::string_view name);

// Whether `name` is a draft that earlier versions of the program left when
// killed while writing: ".<name>.<pid>-<n>-<r>.tmp", and the remembered
// login's "user.ini." + six letters or digits (at least one of them a digit
// or a capital, so that a name such as "user.ini.backup" is never taken).
// Those of user.ini hold the password in plain text.
bool IsEarlierDraftName(std::string_view name);

// Removes the drafts (IsDraftName or IsEarlierDraftName, regular files only:
// never a folder or a link) in `folder`, not in its subfolders, that were last changed more than
// `minAge` before `now`; a younger draft may belong to a write still going on.
// Returns how many were removed; a folder that cannot be read removes none.
int RemoveOldDrafts(std::string_view folder, std::chrono::seconds minAge,
                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The whole content of the file at `path`; nullopt when it cannot be read, is
// a folder, or is larger than `maxBytes`.
std::optional<ByteString> ReadWholeFile(std::string_view path,
                                        std::size_t maxBytes = kReadWholeFileMaxBytes);

// The names of the entries of `folder` that match the wildcard `pattern` and
// are of `kind`, in the order the file system gives them; empty when the
// folder cannot be read. An empty folder means the current folder.
// See WildcardMatch for the pattern.
GbkTextList FindFolderEntries(std::string_view folder, std::string_view pattern, EntryKind kind);

// Whether `name` matches `pattern`: "*" stands for any run of characters
// (none included), "?" for exactly one character, Latin letters match without
// regard to case, other characters match themselves; characters are GBK
// (a double-byte character is one character). "*.*" matches every name, also
// names without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

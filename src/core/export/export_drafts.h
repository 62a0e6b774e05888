#pragma once

// The drafts that exports make beside their target files (WholeFileDraft),
// recorded so that those a crash left behind can be removed later, and only
// those: a draft's name alone could also be a user's file. Each draft is one
// line, "<process id> <path>", in the file "export-drafts" of the library's
// folder while it is written; the record is pruned by the sweep.

#include <string>
#include <string_view>

// Records the draft at `path` (absolute or relative to the working folder)
// as this process's, for as long as the object lives. A library folder that
// is missing or cannot be written (read-only) records nothing and the export
// goes on.
class ExportDraftRecord final {
 public:
  explicit ExportDraftRecord(std::string_view draftPath);
  ~ExportDraftRecord();
  ExportDraftRecord(const ExportDraftRecord&) = delete;
  ExportDraftRecord& operator=(const ExportDraftRecord&) = delete;

 private:
  std::string path_;
};

// Removes the recorded drafts whose process is gone (or is this one, but
// the draft is no longer written), each only when it is still a regular
// file with a draft's name, and drops their lines. Returns how many files
// were removed. Called before each export and by the start-up sweep.
int SweepExportDrafts();

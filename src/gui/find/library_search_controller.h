#pragma once

// The search window's job: one search at a time (a new one stops the one
// before), its batches handed to the window with the books' titles and
// authors and the chapters' titles looked up on the job.

#include <QPointer>

#include "find/library_search.h"

class LibrarySearchWindow;

class LibrarySearchController final {
 public:
  explicit LibrarySearchController(LibrarySearchWindow* window) : window_(window) {}
  ~LibrarySearchController() { job_.Stop(); }
  LibrarySearchController(const LibrarySearchController&) = delete;
  LibrarySearchController& operator=(const LibrarySearchController&) = delete;

  // Starts search `generation` (the window shows only its results).
  void Start(int generation, LibrarySearchRequest request);
  void Stop() { job_.Stop(); }
  const JobHandle& Job() const { return job_.handle(); }

 private:
  QPointer<LibrarySearchWindow> window_;
  LibrarySearchJob job_;
};

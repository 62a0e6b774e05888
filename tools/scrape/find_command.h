#pragma once

// `tavelin-scrape find QUERY`: full-text search of the library's kept
// chapters, one JSON object a line per occurrence.

#include <iosfwd>
#include <string>

struct FindCommandOptions {
  std::string query;          // UTF-8
  std::string siteUrl;        // with bookId: the book's site; "" any site
  std::string bookId;         // "" searches every book
  std::string libraryFolder;  // "" gives the program's library folder
};

// Prints {"book", "chapter", "offset", "snippet"} for each occurrence, in
// the search's order. Returns 0 when there were hits, 1 when none, 2 when the
// library cannot be opened or searched.
int RunFindCommand(const FindCommandOptions& options, std::ostream& out, std::ostream& err);

#pragma once

// `tavelin-scrape download BOOKID`: the whole book into the library, then
// exported to a file.

#include <iosfwd>
#include <string>
#include <vector>

#include "clean/text_rules.h"

struct DownloadCommandOptions {
  std::string siteUrl;  // the site's base address, no trailing "/"
  std::string bookId;
  std::string format = "txt";  // "txt" or "epub"
  std::string output;          // "" gives BOOKID.txt or BOOKID.epub here
  std::string libraryFolder;   // "" gives the program's library folder
  int pauseMs = 600;           // after each request, per worker
  bool progressLine = false;   // a "\r" progress line on `err` (a terminal)
  // What the exported text passes through: the rules (of a rules file), then
  // the conversion. The kept chapters stay as they are.
  std::vector<CleanRule> rules;
  ScriptConversion conversion = ScriptConversion::kOff;
};

// Fetches the book's information page and chapter list (or goes on with the
// list the library keeps when the site does not answer), downloads every
// chapter the library does not keep yet (politely, two requests at a time,
// failing ones tried three times), and exports what the library keeps.
// Returns 0 only when every chapter is in the file; otherwise 1, with the
// failed chapters listed on `err`.
int RunDownloadCommand(const DownloadCommandOptions& options, std::ostream& out, std::ostream& err);

#pragma once

// tavelin-scrape: reads a saved site page and prints what the reader cuts
// from it, as UTF-8 JSON.
//
//   tavelin-scrape [--site-url URL] [--asset-url URL] [--notice-url URL] KIND [FILE]
//
// KIND is ranking, category, search, info, chapters, chapter or page; FILE a
// path or "-" for standard input (the default). `page` prints the whole
// reading page as raw GBK bytes instead of JSON.
//
//   tavelin-scrape [--site-url URL] [--format txt|epub] [--output PATH]
//                  [--library DIR] [--pause MS] download BOOKID
//
// downloads the whole book into the library (the reader's, unless --library
// names another folder) and exports it (download_command.h); a second run
// fetches only what the first did not get.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/option_table.h"

// Runs the tool with the arguments after the program name. Returns the exit
// code: 0 on success, 1 when the file cannot be read (download: when a
// chapter is missing from the export), 2 for a usage error
// (with a one-line message on `err`).
int RunScrapeTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

// The tool's commands, as the general --help and the manual page list them.
const std::vector<OptionEntry>& ScrapeCommandTable();

// Every option of the tool, each under the command whose help lists it ("",
// "download" or "find"); the command line is read by the same table.
const std::vector<OptionEntry>& ScrapeOptionTable();

// The --help text of `command` ("" for the general one).
std::string ScrapeHelp(std::string_view command);

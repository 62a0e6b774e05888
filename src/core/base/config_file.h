#pragma once

// The reader's configuration file: $XDG_CONFIG_HOME/tavelin/tavelin.conf
// (else ~/.config/tavelin/tavelin.conf), plain text of `key = value` lines.
//
//   # the novel site
//   site-url = http://novels.example
//
// Blanks around the key and the value are dropped; a line whose first
// non-blank character is "#" is a comment, and so is a blank line (a "#"
// after a value belongs to the value). CR LF line ends and a UTF-8 byte-order
// mark at the start are read too. Which keys mean something is the caller's
// business; this reader only cuts the lines.

#include <string>
#include <string_view>
#include <vector>

struct ConfigEntry {
  int line = 0;  // counted from 1
  std::string key;
  std::string value;
};

// Something about the file that the reader says and goes on without.
struct ConfigComplaint {
  int line = 0;      // counted from 1; 0 for the file as a whole
  std::string text;  // "no '=' in 'site'"
};

struct ConfigText {
  std::vector<ConfigEntry> entries;  // in file order; a key may come twice
  // What was left out, in line order.
  std::vector<ConfigComplaint> complaints;
};

// Cuts the text of a configuration file into its entries.
ConfigText ParseConfigText(std::string_view text);

// Where the configuration file is: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config (HOME absolute), followed by
// "/tavelin/tavelin.conf"; "" when neither is known.
std::string ConfigFilePath();

// What reading the configuration file found. A missing file is the same as
// an empty one and no complaint.
struct ConfigFile {
  std::string path;  // ConfigFilePath()
  ConfigText text;
};

// Reads ConfigFilePath(). A file that exists but cannot be read (a folder, no
// permission, larger than 64 KiB) gives no entries and one complaint.
ConfigFile ReadConfigFile();

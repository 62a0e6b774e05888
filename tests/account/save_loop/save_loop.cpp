// Saves bookmarks and the remembered login over and over, the way the reader
// and the login panel save them, until it is killed: the kill test starts it
// and kills it at random moments. Every value carries the number of its save,
// so a file mixing two saves shows.
//
//   tavelin_save_loop FIRST
//
// The folders come from the environment (HOME and the XDG variables). Each
// round saves, with N counting up from FIRST: bookmark 1 over the existing
// file; bookmark 2 as a first save (the file is removed just before); the
// remembered login. After the first complete round it writes "r" to its
// standard output. It ends by itself only on a failed save (exit 2).

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "account/remembered_login.h"
#include "base/gbk_literal.h"
#include "store/bookmark_file.h"
#include "store/known_folders.h"
#include "store/local_files.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  int save = std::atoi(argv[1]);
  const GbkText kept = BookmarkFile("1");
  const GbkText fresh = BookmarkFile("2");
  if (!CreateFolder(BookmarkFolder())) return 2;
  for (bool first = true;; first = false, ++save) {
    const GbkText n = NumberToText(save);
    const Bookmark bookmark{"斗破苍穹 "_gbk + n, "第"_gbk + n + "章"_gbk, n, save};
    if (!SaveBookmark(kept, bookmark)) return 2;
    ::unlink(fresh.c_str());
    if (!SaveBookmark(fresh, bookmark)) return 2;
    if (!SaveRememberedCredentials({"reader-" + n, "secret " + n})) return 2;
    if (first && ::write(STDOUT_FILENO, "r", 1) != 1) return 2;
  }
}

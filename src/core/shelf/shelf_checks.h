#pragma once

// The shelf's new-chapter checks as the windows run them: where each book's
// chapter list is (remembered from the reader, else found on the book's
// information page), and one run over the shelf at a time.

#include <functional>
#include <vector>

#include "shelf/new_chapter_check.h"
#include "shelf/shelf_books.h"

// The book's information page on the site's current address (SiteAddress):
// <site>/book/<id>.html, as the main window opens a book.
GbkText BookInfoAddress(const BookKey& key);

// The remembered address; when there is none, fetches the book's information
// page, cuts the address from it and remembers it. "" and `failure` (in the
// user's words) when the page did not come or holds no address. Blocks on
// the network: call it from a job.
GbkText ResolveChapterListAddress(LibraryStore& store, const BookKey& key, GbkText* failure);

// Checks `books` for new chapters (CheckBooksForNewChapters: two at a time,
// once an hour per book unless forced). A book whose chapter list address
// cannot be found is recorded as a failed check. Only one run goes at a
// time in the program: a second run waits for the first (stoppably), then
// finds most books checked and skips them. `onChecked` receives each book
// with its outcome, from the run's worker threads, one call at a time.
// Returns false when the calling job was asked to stop before the run ended.
bool CheckShelfBooks(
    LibraryStore& store, const std::vector<BookRecord>& books,
    const ChapterCheckRunOptions& options,
    const std::function<void(const BookKey&, const ChapterCheckOutcome&)>& onChecked = {});

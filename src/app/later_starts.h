#pragma once

// The running program's side of one program per library: a later start on
// the same library hands over its arguments, and the program brings its
// main window to the front (and says so when that start wanted another site).

#include <string>

#include "base/single_instance.h"

class QWidget;

// Answers later starts on `listener` from the window thread for as long as
// the application runs; `window` is brought to the front (another visible
// window of the program when it is gone). `site` is the site identity this
// run reads.
void AnswerLaterStarts(InstanceListener listener, QWidget* window, const std::string& site);

// What a start that found the library in use prints on standard error, from
// the running program's answer: which site that program reads.
std::string HandedOverNote(const std::string& ownSite, const std::string& runningSite);

// How a site identity is named to the user (GBK): the built-in site by name.
std::string SiteForUser(const std::string& site);

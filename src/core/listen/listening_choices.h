#pragma once

// What the reader chose for listening, kept in the library: the speech rate
// (the service's scale, -100..100, 0 the voice's own) and the voice (the
// service's name for it; empty: none chosen, DefaultVoice decides).

#include <string>

#include "library/library_store.h"

struct ListeningChoices {
  int rate = 0;
  std::string voice;
};

// The kept choices; the defaults for what is not kept or cannot be read.
ListeningChoices KeptListeningChoices(LibraryStore& store);
bool KeepListeningRate(LibraryStore& store, int rate);
bool KeepListeningVoice(LibraryStore& store, const std::string& voice);

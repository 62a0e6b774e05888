/*
 * Reads and writes the listening rate and voice as library settings under two keys, clamping the
 * rate into the engine's range both when it is kept and when it is read back.
 */
#include "listen/listening_choices.h"

#include <algorithm>

#include "library/library_settings.h"
#include "listen/speech_engine.h"

namespace {

const GbkText kRateKey = "listening-rate";
const GbkText kVoiceKey = "listening-voice";

}  // namespace

ListeningChoices KeptListeningChoices(LibraryStore& store) {
  ListeningChoices choices;
  if (const std::optional<GbkText> rate = FindSetting(store, kRateKey)) {
    // A value std::stoi cannot parse, or one that overflows int, throws and leaves rate 0; a kept
    // "250" reads back as kFastestRate.
    try {
      choices.rate =
          std::clamp(std::stoi(*rate), SpeechEngine::kSlowestRate, SpeechEngine::kFastestRate);
    } catch (const std::exception&) {
      // A damaged setting: the voice's own rate.
    }
  }
  if (const std::optional<GbkText> voice = FindSetting(store, kVoiceKey)) choices.voice = *voice;
  return choices;
}

bool KeepListeningRate(LibraryStore& store, int rate) {
  rate = std::clamp(rate, SpeechEngine::kSlowestRate, SpeechEngine::kFastestRate);
  return SaveSetting(store, kRateKey, std::to_string(rate));
}

bool KeepListeningVoice(LibraryStore& store, const std::string& voice) {
  return SaveSetting(store, kVoiceKey, voice);
}

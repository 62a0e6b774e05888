// The voice chosen when the reader chose none.

#include <gtest/gtest.h>

#include "listen/speech_engine.h"

namespace {

TEST(DefaultVoice, PrefersAChineseVoiceThenEspeakNgsMandarin) {
  const SpeechVoice english{"English", "en", "none"};
  const SpeechVoice mandarinVariant{"Chinese (Mandarin)+male1", "cmn", "male1"};
  const SpeechVoice mandarin{"Chinese (Mandarin)", "cmn", "none"};
  const SpeechVoice pinyin{"Chinese (Mandarin, latin as Pinyin)", "cmn-LATN-PINYIN", "none"};
  const SpeechVoice cantonese{"Chinese (Cantonese)", "yue", "none"};
  // Tagged zh-CN rather than cmn, with no variant; in the first case it wins over both espeak-ng
  // Mandarin voices although it is listed last.
  const SpeechVoice other{"xiaoyan", "zh-CN", ""};
  struct Case {
    const char* what;
    std::vector<SpeechVoice> voices;
    std::string expected;
  };
  // Plain cmn beats its variant and Pinyin whatever the list order. Either of those still beats
  // having no Chinese voice. Cantonese (yue) does not count as Chinese, so then the first voice
  // listed is taken. No voices yields an empty name.
  const Case cases[] = {
      {"another synthesizer's Chinese voice", {english, pinyin, mandarin, other}, "xiaoyan"},
      {"espeak-ng's Mandarin, not a variant nor Pinyin",
       {english, mandarinVariant, pinyin, mandarin},
       "Chinese (Mandarin)"},
      {"Pinyin Mandarin before nothing Chinese", {english, pinyin}, pinyin.name},
      {"only a variant", {english, mandarinVariant}, mandarinVariant.name},
      {"no Chinese voice: the first", {english, cantonese}, "English"},
      {"no voices", {}, ""},
  };
  // Each failure is labelled with its case's description.
  for (const Case& c : cases) EXPECT_EQ(DefaultVoice(c.voices), c.expected) << c.what;
}

}  // namespace

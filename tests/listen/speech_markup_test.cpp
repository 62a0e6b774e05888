// The documents the speech service is given: a mark before each sentence,
// the text escaped, chunks of bounded size, and the marks' names read back.

#include <gtest/gtest.h>

#include "base/charset.h"
#include "listen/speech_markup.h"

namespace {

TEST(SpeechMarkup, EscapesTextForXml) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c :
       {Case{"a<b>&c", "a&lt;b&gt;&amp;c"}, Case{"\"x\" 'y'", "&quot;x&quot; &apos;y&apos;"},
        Case{"bell\a\x01 tab\t", "bell tab\t"}, Case{"你好", "你好"}}) {
    EXPECT_EQ(XmlEscaped(c.text), c.expected) << c.text;
  }
}

TEST(SpeechMarkup, AMarkBeforeEachSentence) {
  // This gives three sentences: 0 "甲说：<好>。", 1 "乙&丙。" and 2 "丁。".
  const std::vector<Sentence> sentences = SplitSentences(Utf8ToGbk("甲说：<好>。乙&丙。丁。"));
  // The range [1,3) with 41 as the first mark number names the marks 41 and 42.
  const std::vector<std::string> documents = SpeechDocuments(sentences, 1, 3, 41);
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0], "<speak><mark name=\"41\"/>乙&amp;丙。<mark name=\"42\"/>丁。</speak>");
  EXPECT_EQ(SpeechDocuments(sentences, 0, 1, 0)[0],
            "<speak><mark name=\"0\"/>甲说：&lt;好&gt;。</speak>");
  // An empty range yields no documents at all, not an empty <speak/>.
  EXPECT_TRUE(SpeechDocuments(sentences, 3, 3, 0).empty());
}

TEST(SpeechMarkup, ChunksHoldBoundedSentencesAndMarksRunOn) {
  GbkText text;
  for (int i = 0; i < 70; ++i) text += Utf8ToGbk("句子。");
  const std::vector<Sentence> sentences = SplitSentences(text);
  const std::vector<std::string> documents = SpeechDocuments(sentences, 0, sentences.size(), 100);
  // 70 sentences at most 30 per document give documents of 30, 30 and 10.
  ASSERT_EQ(documents.size(), 3u);  // 30 + 30 + 10
  std::int64_t expected = 100;
  for (const std::string& document : documents) {
    EXPECT_EQ(document.rfind("<speak>", 0), 0u);
    EXPECT_EQ(document.substr(document.size() - 8), "</speak>");
    for (std::size_t at = document.find("<mark name=\""); at != std::string::npos;
         at = document.find("<mark name=\"", at + 1)) {
      // 12 is the length of `<mark name="`.
      const std::size_t from = at + 12;
      EXPECT_EQ(MarkNumber(document.substr(from, document.find('"', from) - from)), expected);
      ++expected;
    }
  }
  // Marks 100 through 169 run on across the documents, so the counter ends at 170.
  EXPECT_EQ(expected, 170);
}

TEST(SpeechMarkup, MarkNumbers) {
  EXPECT_EQ(MarkNumber("0"), 0);
  EXPECT_EQ(MarkNumber("12345"), 12345);
  // A sign, a surrounding blank or a 20-digit number that overflows makes the result empty.
  for (const char* bad : {"", "-1", "+1", "1a", "a1", " 1", "99999999999999999999"}) {
    EXPECT_FALSE(MarkNumber(bad).has_value()) << bad;
  }
}

}  // namespace

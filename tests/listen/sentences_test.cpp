// A chapter's sentences: where the splitter cuts Chinese and Western text,
// that closing quotes stay with their sentence, that a stretch without an
// end is cut at a bound, and that places count characters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/charset.h"
#include "listen/sentences.h"

namespace {

std::vector<std::string> Texts(const std::vector<Sentence>& sentences) {
  std::vector<std::string> texts;
  for (const Sentence& s : sentences) texts.push_back(GbkToUtf8(s.text));
  return texts;
}

TEST(Sentences, SplitAtChineseAndWesternEnds) {
  struct Case {
    const char* what;
    const char* text;  // UTF-8
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"full stops", "天黑了。他回家。", {"天黑了。", "他回家。"}},
      {"a run of ends is one end",
       "真的吗？！不会吧……走了。",
       {"真的吗？！", "不会吧……", "走了。"}},
      {"closing quote stays", "他说：“你好。”她笑了。", {"他说：“你好。”", "她笑了。"}},
      {"corner quotes", "「走吧！」『好。』", {"「走吧！」", "『好。』"}},
      {"single quotes", "‘是吗？’我问。", {"‘是吗？’", "我问。"}},
      {"end inside a quotation", "他说：“我来了。你呢？”", {"他说：“我来了。", "你呢？”"}},
      {"western ends", "Hello there. Is it you? Yes!", {"Hello there.", "Is it you?", "Yes!"}},
      {"a stop inside a word or number",
       "Pi is 3.14 and www.example.org is up.",
       {"Pi is 3.14 and www.example.org is up."}},
      {"line breaks end a sentence",
       "第一章 开始\n　　他走了\n\n她来了。",
       {"第一章 开始", "他走了", "她来了。"}},
      {"no end at the text's end", "最后一句没有句号", {"最后一句没有句号"}},
      {"blanks only", " \n　\n", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Texts(SplitSentences(Utf8ToGbk(c.text))), c.expected) << c.what;
  }
}

TEST(Sentences, PlacesCountCharactersNotBytes) {
  // "　　" (two wide blanks) before, "A" and a two-byte character.
  const GbkText text = Utf8ToGbk("　　你好。Ab好！\n\n再见");
  const std::vector<Sentence> sentences = SplitSentences(text);
  ASSERT_EQ(sentences.size(), 3u);
  EXPECT_EQ(sentences[0].start, 2);
  EXPECT_EQ(sentences[0].length, 3);
  EXPECT_EQ(sentences[1].start, 5);
  EXPECT_EQ(sentences[1].length, 4);
  EXPECT_EQ(sentences[2].start, 11);
  EXPECT_EQ(sentences[2].length, 2);
}

TEST(Sentences, ALongStretchIsCutAtItsLastPauseOrTheBound) {
  // 30 characters then a comma, then 30 more: cut after the comma.
  const std::string thirty(30, 'x');
  const auto withComma = SplitSentences(Utf8ToGbk(thirty + "，" + thirty), 40);
  ASSERT_EQ(withComma.size(), 2u);
  EXPECT_EQ(withComma[0].length, 31);
  EXPECT_EQ(GbkToUtf8(withComma[0].text).substr(30), "，");
  EXPECT_EQ(withComma[1].start, 31);

  // No pause at all: cut at the bound exactly.
  std::string wide;
  for (int i = 0; i < 25; ++i) wide += "字";
  const auto noPause = SplitSentences(Utf8ToGbk(wide), 10);
  ASSERT_EQ(noPause.size(), 3u);
  for (const Sentence& s : noPause) EXPECT_LE(s.length, 10);
  EXPECT_EQ(noPause[2].start, 20);
  EXPECT_EQ(noPause[2].length, 5);

  // A pause too early in the stretch is not used: the pieces stay long.
  const auto earlyComma = SplitSentences(Utf8ToGbk("ab，" + std::string(40, 'y')), 20);
  ASSERT_GE(earlyComma.size(), 2u);
  EXPECT_EQ(earlyComma[0].length, 20);

  // The default bound: no sentence of a long run covers more than it.
  std::string page;
  for (int i = 0; i < 1000; ++i) page += "长";
  for (const Sentence& s : SplitSentences(Utf8ToGbk(page))) EXPECT_LE(s.length, kLongestSentence);
}

TEST(Sentences, ACutNeverSeparatesAClosingQuote) {
  // The bound falls just before the closing quote: it goes with the piece.
  const auto pieces = SplitSentences(Utf8ToGbk("“" + std::string(9, 'z') + "”后面"), 10);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(GbkToUtf8(pieces[0].text), "“" + std::string(9, 'z') + "”");
  EXPECT_EQ(GbkToUtf8(pieces[1].text), "后面");
}

TEST(Sentences, SentenceAtAPlace) {
  const std::vector<Sentence> sentences = SplitSentences(Utf8ToGbk("一二。\n三四五。六。"));
  // Sentences: [0,3) [4,8) [8,10).
  struct Case {
    std::int64_t offset;
    std::size_t expected;
  };
  for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{7, 1},
                        Case{8, 2}, Case{9, 2}, Case{10, 2}, Case{500, 2}}) {
    EXPECT_EQ(SentenceAt(sentences, c.offset), c.expected) << c.offset;
  }
  EXPECT_EQ(SentenceAt({}, 3), 0u);
}

}  // namespace

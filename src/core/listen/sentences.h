#pragma once

// A chapter read aloud goes sentence by sentence: the sentence being read is
// marked on the page, the keys step a sentence back or on, and the place read
// is the start of a sentence. These are the sentences of a chapter's plain
// text (ChapterBodyText), with their places counted in characters the same
// way as every other place in a chapter (text_position.h): a GBK character of
// two bytes counts one.

#include <cstdint>
#include <vector>

#include "base/gbk_text.h"

struct Sentence {
  std::int64_t start = 0;   // characters before it in the plain text
  std::int64_t length = 0;  // its characters
  GbkText text;             // its bytes (GBK), without the blanks around it
};

// The longest a sentence runs without an end: no sentence covers a page.
constexpr int kLongestSentence = 200;

// Splits `plainText` into sentences. A sentence ends after a run of sentence
// ends (。！？… and ! ? ; and "." followed by a blank or the text's end),
// together with the closing quotes and brackets that follow the run (」』”’"'
// ）)), so a quotation's closing mark stays with its sentence; a line break
// ends one too. A stretch of more than `longest` characters without an end is
// cut at its last comma or blank in the second half of the stretch, else at
// `longest` characters. Blanks between sentences belong to none, and a
// sentence of blanks only is not one. Any bytes are accepted (a lone lead
// byte at the end counts one character, as ChapterTextLength counts it).
std::vector<Sentence> SplitSentences(const GbkText& plainText, int longest = kLongestSentence);

// The index of the sentence that holds the character at `offset`, or of the
// first sentence after it when the offset is between sentences; the last
// sentence for an offset past them all; 0 when there are none.
std::size_t SentenceAt(const std::vector<Sentence>& sentences, std::int64_t offset);

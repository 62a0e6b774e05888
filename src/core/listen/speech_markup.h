#pragma once

// What the speech service is given: SSML documents (UTF-8), one `<speak>` per
// chunk of sentences, with a `<mark name="N"/>` before each sentence so the
// service reports each sentence as its voice reaches it. N is a number the
// caller chooses per sentence (the listening logic numbers its sentences so
// that a mark of speech it has since cancelled is never taken for a current
// one).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listen/sentences.h"

// The most sentences and the most bytes of text one document holds: the
// service gets the chapter in pieces it handles quickly, and a document is
// never too long for one message.
constexpr std::size_t kSentencesPerChunk = 30;
constexpr std::size_t kBytesPerChunk = 6000;

// `text` (UTF-8) with & < > " ' written as XML references and the characters
// that XML 1.0 does not allow (controls other than tab, line feed and
// carriage return) left out.
std::string XmlEscaped(std::string_view text);

// The documents for sentences [first, end) of `sentences`: each sentence's
// text is converted from GBK, escaped and preceded by the mark named
// `firstMark + (its index - first)`; a document ends after
// kSentencesPerChunk sentences or once it holds kBytesPerChunk bytes of text.
std::vector<std::string> SpeechDocuments(const std::vector<Sentence>& sentences, std::size_t first,
                                         std::size_t end, std::int64_t firstMark);

// The number a mark's name carries, or none for a name that is not a
// non-negative decimal number.
std::optional<std::int64_t> MarkNumber(std::string_view name);

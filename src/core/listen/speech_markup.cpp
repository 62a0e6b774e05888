/*
 * Builds the SSML text given to the speech service. XmlEscaped makes text safe inside an XML body.
 * SpeechDocuments groups sentences into `<speak>` documents, with a numbered mark before each
 * sentence. MarkNumber reads that number back from a mark name the service reports.
 */
#include "listen/speech_markup.h"

#include <charconv>

#include "base/charset.h"

std::string XmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Control bytes other than tab, line feed and carriage return are dropped, not escaped.
        // Bytes of 0x80 and above (UTF-8 sequences) pass through unchanged.
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

std::vector<std::string> SpeechDocuments(const std::vector<Sentence>& sentences, std::size_t first,
                                         std::size_t end, std::int64_t firstMark) {
  std::vector<std::string> documents;
  end = std::min(end, sentences.size());
  std::string body;
  std::size_t inBody = 0;
  // Flushes the body gathered so far as one document. It returns at once when no sentence is
  // pending, so the final call after the loop never adds an empty `<speak>`.
  const auto close = [&] {
    if (inBody == 0) return;
    documents.push_back("<speak>" + body + "</speak>");
    body.clear();
    inBody = 0;
  };
  for (std::size_t i = first; i < end; ++i) {
    body +=
        "<mark name=\"" + std::to_string(firstMark + static_cast<std::int64_t>(i - first)) + "\"/>";
    body += XmlEscaped(GbkToUtf8(sentences[i].text));
    ++inBody;
    // The size check runs after a sentence is added, and it counts the mark markup too. A document
    // can therefore pass kBytesPerChunk by one sentence: 5990 bytes plus a 100-byte sentence
    // closes at 6090.
    if (inBody >= kSentencesPerChunk || body.size() >= kBytesPerChunk) close();
  }
  close();
  return documents;
}

std::optional<std::int64_t> MarkNumber(std::string_view name) {
  // from_chars would parse a leading '-' as a negative number, so signs are refused before it
  // runs.
  if (name.empty() || name.front() == '-' || name.front() == '+') return std::nullopt;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // A name with trailing characters, such as "12a", fails because end must reach the name's end. A
  // value too large for int64 also fails, with an error.
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return number;
}

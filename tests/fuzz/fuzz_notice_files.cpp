// Fuzz target: the notice server's text files. The input holds two files cut
// at the line "--8<--" (fuzz_input.h): the notice caption and target files,
// and in the same way the texts and targets files of a ticker.
//  - A file is its bytes up to the first zero byte.
//  - A ticker texts file that is empty that way gives nothing. Otherwise each
//    file is cut at every "|" character: the pieces, joined with "|", give
//    the file again (less a trailing "|"), and none holds a "|" character.
//  - The ticker's lists then give the messages in order, each with the target
//    of the same index or none, start again at the first one after the last
//    one, and continue at their position when shorter texts arrive.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "notices/notice_files.h"
#include "notices/ticker_lists.h"

namespace {

// Whether `text` is `bytes` up to their first zero byte.
bool IsUpToZeroByte(std::string_view text, std::string_view bytes) {
  return text.find('\0') == std::string_view::npos && bytes.starts_with(text) &&
         (text.size() == bytes.size() || bytes[text.size()] == '\0');
}

// Whether `pieces` are `text` cut at every "|" character.
bool AreTickerPieces(const GbkTextList& pieces, std::string_view text) {
  GbkText joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (HasCharacters(pieces[i], kTickerSeparator)) return false;
    if (i > 0) joined += kTickerSeparator;
    joined += pieces[i];
  }
  return joined == text || joined + GbkText(kTickerSeparator) == text;
}

// Takes `count` messages and checks each against `expected`, the lists the
// ticker was last given.
void TakeMessages(TickerLists& ticker, const TickerTexts& expected, std::size_t count) {
  const std::size_t size = expected.texts.size();
  for (std::size_t step = 0; step < count; ++step) {
    const int position = ticker.Position();
    const std::size_t index =
        position >= 0 && static_cast<std::size_t>(position) < size ? position : 0;
    const std::optional<TickerMessage> message = ticker.NextMessage();
    FUZZ_CHECK(message.has_value());
    FUZZ_CHECK(message->text == expected.texts[index]);
    FUZZ_CHECK(message->target ==
               (index < expected.targets.size() ? expected.targets[index] : GbkText()));
    FUZZ_CHECK(ticker.Position() == static_cast<int>(index) + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [first, second] =
      CutFuzzInput<2>(std::string_view(reinterpret_cast<const char*>(data), size));

  const NoticeLinkTexts link = CutNoticeLink(first, second);
  FUZZ_CHECK(IsUpToZeroByte(link.caption, first));
  FUZZ_CHECK(IsUpToZeroByte(link.target, second));

  const std::optional<TickerTexts> ticker = CutTickerTexts(first, second);
  FUZZ_CHECK(ticker.has_value() == !link.caption.empty());
  if (!ticker) return 0;
  FUZZ_CHECK(!ticker->texts.empty());
  FUZZ_CHECK(AreTickerPieces(ticker->texts, link.caption));
  FUZZ_CHECK(AreTickerPieces(ticker->targets, link.target));

  TickerLists lists;
  FUZZ_CHECK(!lists.NextMessage().has_value());
  lists.Replace(*ticker);
  FUZZ_CHECK(lists.Lists().texts == ticker->texts && lists.Lists().targets == ticker->targets);
  // Every message once, then the first again.
  TakeMessages(lists, *ticker, ticker->texts.size() + 1);
  // With the position on the last message, a list of the first message alone
  // arrives: the position lies beyond it, so the ticker starts again there.
  const std::size_t count = ticker->texts.size();
  if (count > 1) TakeMessages(lists, *ticker, count - 2);
  const TickerTexts shorter{{ticker->texts.front()}, {}};
  lists.Replace(shorter);
  TakeMessages(lists, shorter, 2);
  return 0;
}

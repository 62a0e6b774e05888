/*
 * Turns the notice server's small files into the notice line's texts and the tickers' lists. Each
 * Fetch function joins the base URL with a fixed path, reads it with HttpReadFile and converts the
 * bytes with BytesToText. The Cut functions do the conversion alone, so they can be fed bodies
 * without a server.
 */
#include "notices/notice_files.h"

#include "net/http_read_file.h"

TickerFiles TickerFilesOf(TickerKind kind) {
  switch (kind) {
    case TickerKind::kMain:
      return {"/ad/bookwisp/ad2.txt", "/ad/bookwisp/ad3.txt"};
    case TickerKind::kInfo:
      return {"/ad/bookwisp/ad4.txt", "/ad/bookwisp/ad5.txt"};
    case TickerKind::kReader:
      break;
  }
  // kReader breaks out to this return, so the function returns a value on every path, even for a
  // value outside the enum.
  return {"/ad/bookwisp/ad6.txt", "/ad/bookwisp/ad7.txt"};
}

NoticeLinkTexts CutNoticeLink(std::string_view captionBytes, std::string_view targetBytes) {
  return {BytesToText(captionBytes), BytesToText(targetBytes)};
}

std::optional<TickerTexts> CutTickerTexts(std::string_view textsBytes,
                                          std::string_view targetsBytes) {
  const GbkText texts = BytesToText(textsBytes);
  // An empty texts body gives nothing and the ticker keeps its old lists. The targets body is cut
  // without any check, so its list may be shorter.
  if (texts.empty()) return std::nullopt;
  return TickerTexts{SplitText(texts, kTickerSeparator),
                     SplitText(BytesToText(targetsBytes), kTickerSeparator)};
}

namespace {

ByteString FetchNoticeFile(const GbkText& noticeBaseUrl, std::string_view path) {
  return HttpReadFile(noticeBaseUrl + GbkText(path));
}

}  // namespace

GbkText FetchNoticeCaption(const GbkText& noticeBaseUrl) {
  return BytesToText(FetchNoticeFile(noticeBaseUrl, kNoticeCaptionPath));
}

GbkText FetchNoticeTarget(const GbkText& noticeBaseUrl) {
  return BytesToText(FetchNoticeFile(noticeBaseUrl, kNoticeTargetPath));
}

NoticeLinkTexts FetchNoticeLink(const GbkText& noticeBaseUrl) {
  // The caption is fetched first, then the target, each as its own blocking request.
  GbkText caption = FetchNoticeCaption(noticeBaseUrl);
  return {std::move(caption), FetchNoticeTarget(noticeBaseUrl)};
}

std::optional<TickerTexts> FetchTickerTexts(const GbkText& noticeBaseUrl, TickerKind kind) {
  const TickerFiles files = TickerFilesOf(kind);
  const ByteString texts = FetchNoticeFile(noticeBaseUrl, files.textsPath);
  const ByteString targets = FetchNoticeFile(noticeBaseUrl, files.targetsPath);
  return CutTickerTexts(texts, targets);
}

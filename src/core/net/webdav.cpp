/*
 * Talks to one WebDAV folder through the request engine. Every operation goes through Send, which
 * appends the percent-encoded name to the folder address, puts a Basic Authorization line first
 * when credentials are set, runs PerformTransfer and folds its RequestError and HTTP status into a
 * WebDavError. List sends a depth-1 PROPFIND and reads the multistatus answer with pugixml. Put
 * uploads under a temporary name and moves it onto the real one only after the upload succeeded.
 */
#include "net/webdav.h"

#include <pugixml.hpp>

#include "base/gbk_literal.h"
#include "net/transfer.h"

namespace {

// A listing is far smaller than this even for a folder of many files.
constexpr std::size_t kMaxListingBytes = 4u << 20;

// Base64 with "=" padding, used for the Basic credentials: each group of three bytes gives four
// characters, so a nine-byte "user:pass" yields twelve characters and no padding.
std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two characters and "==", two give three and "="; ten bytes, for
  // example, leave the loop at i = 9, so the first branch runs.
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Every byte but unreserved ones is percent-encoded (a file name becomes one
// path segment).
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only unreserved characters pass, and "/" is encoded too, so "a/b" becomes the single segment
    // "a%2Fb" and a blank becomes "%20".
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" decodes only when two hex digits follow it: "a%2Fb" gives "a/b", while "100%" and
    // "%G1" are copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The element's name without its namespace prefix.
std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first descendant of `node` with the local name `name`.
pugi::xml_node Descendant(const pugi::xml_node& node, std::string_view name) {
  // find_node searches depth-first below `node` and returns an empty node, which tests false, when
  // nothing matches.
  return node.find_node([name](const pugi::xml_node& n) {
    return n.type() == pugi::node_element && LocalName(n) == name;
  });
}

// The last path segment of an href ("/dav/folder/file.json" → "file.json";
// a folder's "…/sub/" → "sub"), decoded.
std::string LastSegment(std::string_view href) {
  while (!href.empty() && href.back() == '/') href.remove_suffix(1);
  const std::size_t slash = href.rfind('/');
  if (slash != std::string_view::npos) href = href.substr(slash + 1);
  return PercentDecode(href);
}

WebDavError ErrorOfStatus(long status) {
  // Statuses under 400 count as success; 404 and 409 both read as not found, 413 and 507 as no
  // space, any other error status as a server error.
  if (status < 400) return WebDavError::kNone;
  switch (status) {
    case 401:
      return WebDavError::kUnauthorized;
    case 403:
      return WebDavError::kForbidden;
    case 404:
    case 409:
      return WebDavError::kNotFound;
    case 413:
    case 507:
      return WebDavError::kNoSpace;
    default:
      return WebDavError::kServer;
  }
}

WebDavError ErrorOfTransfer(const TransferResult& result) {
  // kNone and kHttpStatus both defer to the status; every connection, timeout and speed failure
  // falls through the break to kUnreachable.
  switch (result.error) {
    case RequestError::kNone:
      return ErrorOfStatus(result.status);
    case RequestError::kHttpStatus:
      return ErrorOfStatus(result.status);
    case RequestError::kBadAddress:
      return WebDavError::kBadAddress;
    case RequestError::kHostNotFound:
      return WebDavError::kHostNotFound;
    case RequestError::kTls:
      return WebDavError::kTls;
    case RequestError::kBodyTooLarge:
      return WebDavError::kTooLarge;
    case RequestError::kStopped:
      return WebDavError::kStopped;
    case RequestError::kRefused:
    case RequestError::kConnectTimedOut:
    case RequestError::kIdleTimedOut:
    case RequestError::kDeadlineReached:
    case RequestError::kTooSlow:
    case RequestError::kConnectionLost:
    case RequestError::kFailed:
      break;
  }
  return WebDavError::kUnreachable;
}

bool IsHttpAddress(const GbkText& url) {
  const GbkText lower = LowerCase(url);
  return lower.starts_with("http://") || lower.starts_with("https://");
}

}  // namespace

GbkText WebDavMessage(WebDavError error, long status) {
  switch (error) {
    case WebDavError::kNone:
      return {};
    case WebDavError::kBadAddress:
      return "同步地址无效（应以 http:// 或 https:// 开头）"_gbk;
    case WebDavError::kHostNotFound:
      return "找不到同步服务器，请检查地址"_gbk;
    case WebDavError::kUnreachable:
      return "同步服务器没有响应（服务器未运行或网络不通）"_gbk;
    case WebDavError::kTls:
      return "与同步服务器的加密连接（TLS）失败，请检查证书或地址"_gbk;
    case WebDavError::kUnauthorized:
      return "同步服务器拒绝了用户名或密码"_gbk;
    case WebDavError::kForbidden:
      return "同步服务器不允许访问这个文件夹"_gbk;
    case WebDavError::kNotFound:
      return "同步服务器上没有这个文件夹"_gbk;
    case WebDavError::kNoSpace:
      return "同步服务器空间不足"_gbk;
    case WebDavError::kTooLarge:
      return "同步服务器上的文件太大，已拒绝"_gbk;
    case WebDavError::kBadAnswer:
      return "同步服务器的回答无法读懂（这是 WebDAV 地址吗？）"_gbk;
    case WebDavError::kServer:
      return "同步服务器出错（HTTP "_gbk + NumberToText(status) + "）"_gbk;
    case WebDavError::kStopped:
      return "同步已停止"_gbk;
  }
  return {};
}

WebDavFolder::WebDavFolder(WebDavAccount account) : account_(std::move(account)) {
  folder_ = account_.folderUrl;
  // folder_ always ends in "/", so a name appended by Send lands inside the folder; an empty
  // folderUrl becomes "/", which Send refuses as kBadAddress.
  if (folder_.empty() || folder_.back() != '/') folder_ += '/';
}

std::string WebDavFolder::TemporaryName(const std::string& name) {
  // "book.json" becomes ".book.json.part", in the same folder as the target.
  return "." + name + ".part";
}

WebDavResult WebDavFolder::Send(const std::string& method, const std::string& name,
                                std::vector<GbkText> headers, const ByteString* body,
                                std::size_t maxBytes) {
  WebDavResult result;
  if (!IsHttpAddress(folder_)) {
    result.error = WebDavError::kBadAddress;
    return result;
  }
  TransferSpec spec;
  // An empty name addresses the folder itself, as List and Make use it.
  spec.url = folder_ + PercentEncode(name);
  spec.method = method;
  spec.bodyLimit = maxBytes;
  // Credentials go out when either part is set, so an empty password still sends "user:"; the line
  // is placed before the caller's headers.
  if (!account_.user.empty() || !account_.password.empty()) {
    headers.insert(headers.begin(),
                   "Authorization: Basic " + Base64(account_.user + ":" + account_.password));
  }
  spec.headerLines = std::move(headers);
  // The body goes out as post data, yet the method stays as given (PUT, PROPFIND), since
  // PerformTransfer sets a custom method whenever it differs from "POST".
  if (body != nullptr) {
    spec.post = true;
    spec.postData = *body;
  }
  TransferResult transfer = PerformTransfer(spec);
  result.status = transfer.status;
  result.error = ErrorOfTransfer(transfer);
  if (result.ok()) result.body = std::move(transfer.body);
  return result;
}

WebDavResult WebDavFolder::List(std::vector<WebDavEntry>* entries) {
  static const ByteString kQuery =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getcontentlength/>"
      "</D:prop></D:propfind>\n";
  // Depth 1 asks for the folder and its direct children only; the answer is cut at
  // kMaxListingBytes.
  WebDavResult result =
      Send("PROPFIND", "", {"Depth: 1", "Content-Type: application/xml; charset=utf-8"}, &kQuery,
           kMaxListingBytes);
  if (!result.ok()) return result;
  pugi::xml_document document;
  // Only a 207 that parses as XML counts; a plain 200 page from an address that is not WebDAV
  // gives kBadAnswer.
  if (result.status != 207 ||
      !document.load_buffer(result.body.data(), result.body.size(), pugi::parse_default)) {
    result.error = WebDavError::kBadAnswer;
    return result;
  }
  entries->clear();
  bool first = true;
  // Walks the siblings of the first response element that share its prefixed name, such as every
  // "D:response" under one "D:multistatus".
  for (pugi::xml_node response = Descendant(document, "response"); response;
       response = response.next_sibling(response.name())) {
    const pugi::xml_node href = Descendant(response, "href");
    // Responses without an href are skipped before the flag is cleared, so the one skipped as the
    // folder is the first that has an href.
    if (!href) continue;
    // The first answer is the folder itself.
    if (first) {
      first = false;
      continue;
    }
    WebDavEntry entry;
    entry.name = LastSegment(href.text().as_string());
    const pugi::xml_node type = Descendant(response, "resourcetype");
    entry.folder = type && Descendant(type, "collection");
    const pugi::xml_node length = Descendant(response, "getcontentlength");
    // A length that is not a number gives -1; without getcontentlength the size stays as
    // WebDavEntry initialises it.
    if (length) entry.size = length.text().as_llong(-1);
    if (!entry.name.empty()) entries->push_back(std::move(entry));
  }
  return result;
}

WebDavResult WebDavFolder::Make() {
  WebDavResult result = Send("MKCOL", "", {}, nullptr);
  // 405: the folder is there already.
  if (result.status == 405) result.error = WebDavError::kNone;
  return result;
}

WebDavResult WebDavFolder::Get(const std::string& name, std::size_t maxBytes) {
  // A file longer than maxBytes ends as kTooLarge; 0 means the program-wide body limit.
  return Send("GET", name, {}, nullptr, maxBytes);
}

WebDavResult WebDavFolder::Put(const std::string& name, const ByteString& bytes) {
  const std::string temporary = TemporaryName(name);
  // On a failed upload this result returns at once and no MOVE is sent, so the real name is left
  // as it was.
  WebDavResult result = Send("PUT", temporary, {"Content-Type: application/octet-stream"}, &bytes);
  if (!result.ok()) return result;
  // Overwrite: T lets the move replace an existing file; Destination is the target's full address,
  // encoded like the request address.
  return Send("MOVE", temporary, {"Destination: " + folder_ + PercentEncode(name), "Overwrite: T"},
              nullptr);
}

WebDavResult WebDavFolder::Remove(const std::string& name) {
  return Send("DELETE", name, {}, nullptr);
}

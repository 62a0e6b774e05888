/*
 * Runs a cpp-httplib server that sends every GET and POST to Handle. Handle logs the request, then
 * applies the best-matching misbehaviour: a delay, a redirect, a replaced body, a status, or a
 * streamed, padded or cut-off body. Otherwise Answer picks a page builder from the path and query.
 * Misbehaviours, the request log, members, sessions, added chapters, the last search time and the
 * runtime switches all sit under mutex_. Start and Stop are serialised by runMutex_, and Stop
 * wakes every Pause through stopSignal_ before stopping and joining the server thread. Answer can
 * also be called directly without starting the server.
 */
#include "sample_site.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/charset.h"
#include "base/form_encoding.h"
#include "base/gbk_literal.h"
#include "random.h"

namespace sample_site {
namespace {

constexpr std::string_view kHtml = "text/html; charset=gbk";
constexpr std::string_view kPlainText = "text/plain; charset=gbk";

// A decimal number made of digits only (no sign, no blanks), or nothing.
std::optional<int> StrictNumber(std::string_view text) {
  // Nine digits at most keeps any accepted value below the int limit, so from_chars cannot
  // overflow here; for example "0012" gives 12.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars rejects a leading '+' or blank by itself but accepts '-', so "-5" is turned away
  // here.
  if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-') return std::nullopt;
  return value;
}

// The query's values, FormDecoded, by name (the first of each name wins).
std::map<std::string, GbkText> ParseQuery(std::string_view query) {
  // Only values are FormDecoded, not names. emplace leaves an existing key alone, so "a=1&a=2&b"
  // gives a→"1" and b→"".
  std::map<std::string, GbkText> values;
  for (const GbkText& pair : SplitText(query, "&")) {
    std::size_t equals = pair.find('=');
    std::string name = pair.substr(0, equals);
    GbkText value = equals == std::string::npos ? GbkText() : FormDecode(pair.substr(equals + 1));
    values.emplace(std::move(name), std::move(value));
  }
  return values;
}

// An absent name and an empty value both come back as empty text.
GbkText QueryValue(const std::map<std::string, GbkText>& query, const std::string& name) {
  auto it = query.find(name);
  return it == query.end() ? GbkText() : it->second;
}

// The status stays at SiteAnswer's default of 200 unless the caller changes it.
SiteAnswer Page(GbkText body, std::string_view contentType = kHtml) {
  SiteAnswer answer;
  answer.contentType = std::string(contentType);
  answer.body = std::move(body);
  return answer;
}

SiteAnswer NotFound(std::string_view baseUrl) {
  SiteAnswer answer = Page(NotFoundPage(baseUrl));
  answer.status = 404;
  return answer;
}

// "<N>.html" or "" (the first page) after a list folder; nothing otherwise.
std::optional<int> ListPageNumber(std::string_view rest) {
  // "" and "index.html" are page 1 and "12.html" is page 12. ".html" alone is only five bytes
  // long, so it is refused.
  if (rest.empty() || rest == "index.html") return 1;
  if (rest.size() <= 5 || rest.substr(rest.size() - 5) != ".html") return std::nullopt;
  return StrictNumber(rest.substr(0, rest.size() - 5));
}

// The session cookie's value in a Cookie header, or "".
std::string SessionFromCookies(std::string_view cookieHeader) {
  // Leading blanks are stripped from each ';'-separated piece, and the name must match exactly,
  // letter case included. The first match wins, so "a=1; <name>=abc" gives "abc".
  for (GbkText piece : SplitText(cookieHeader, ";")) {
    std::size_t start = piece.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    piece.erase(0, start);
    std::size_t equals = piece.find('=');
    if (equals != std::string::npos && piece.substr(0, equals) == kSessionCookieName) {
      return piece.substr(equals + 1);
    }
  }
  return {};
}

bool LooksLikeEmail(std::string_view email) {
  std::size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  std::size_t dot = email.find('.', at + 2);
  return dot != std::string_view::npos && dot + 1 < email.size() &&
         email.find_first_of(" <>\"'&", 0) == std::string_view::npos;
}

// Only ASCII letters fold case, since tolower runs on unsigned char in the default locale. The
// length check comes first, so std::equal never reads past b.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The filler that pads a huge body: a line of 64 ASCII bytes, repeated.
constexpr std::string_view kFillerLine =
    "<!-- padding padding padding padding padding padding paddi -->\r\n";
// The filler arithmetic in Handle takes its offsets modulo this length.
static_assert(kFillerLine.size() == 64);

}  // namespace

// Scans the headers in arrival order and returns the first name that matches.
std::string LoggedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualNoCase(key, name)) return value;
  }
  return {};
}

// The later initialisers read options_ after it has been moved in. That works because options_ is
// declared before every member they set.
SampleSite::SampleSite(SampleSiteOptions options)
    : options_(std::move(options)),
      catalogue_(options_.catalogue),
      searchIntervalSeconds_(options_.searchIntervalSeconds),
      percentEncodeAccountAnswers_(options_.percentEncodeAccountAnswers) {
  versionInfo_.version = std::string(kDefaultNoticeVersion);
  members_[Utf8ToGbk(kMemberUserName)] = {Utf8ToGbk(kMemberPassword), Utf8ToGbk(kMemberLevel)};
}

SampleSite::~SampleSite() {
  // The server thread must be joined before members are destroyed, and a still-joinable
  // std::thread would terminate the program.
  Stop();
}

int SampleSite::Start(int port) {
  std::lock_guard<std::mutex> run(runMutex_);
  // A second Start on a running site binds nothing new and returns the current port.
  if (server_) return port_;
  // Cleared so that pauses after a restart do not end at once.
  stopping_ = false;
  auto server = std::make_unique<httplib::Server>();
  // At least two workers, whatever the options say.
  int threads = std::max(options_.threads, 2);
  server->new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<size_t>(threads));
  };
  // The library's default also sets SO_REUSEPORT, which would let a second
  // site bind a port that is in use and steal half of its connections.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server->set_keep_alive_timeout(1);
  server->set_read_timeout(5);
  server->set_write_timeout(5);
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  };
  // The ".*" pattern sends every path to Handle, which does its own routing.
  server->Get(".*", handler);
  server->Post(".*", handler);
  int bound = -1;
  if (port == 0) {
    bound = server->bind_to_any_port(options_.host);
  } else if (server->bind_to_port(options_.host, port)) {
    bound = port;
  }
  // On failure the local server is destroyed and server_ stays null, so Running stays false.
  if (bound <= 0) return -1;
  server_ = std::move(server);
  port_ = bound;
  // The thread gets a raw pointer. Stop joins the thread before resetting server_, which keeps the
  // pointer valid for as long as the thread runs.
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  // Stop() may only be called once the accept loop runs, or it would miss it.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return bound;
}

void SampleSite::Stop() {
  std::lock_guard<std::mutex> run(runMutex_);
  if (!server_) return;
  {
    // stopping_ is set under pauseMutex_, so a Pause cannot check the predicate and then miss the
    // notify.
    std::lock_guard<std::mutex> lock(pauseMutex_);
    stopping_ = true;
  }
  // Wakes paused workers first, so server_->stop() and the join do not wait out their delays.
  stopSignal_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  port_ = -1;
}

bool SampleSite::Running() const {
  // port_ is set only after a successful bind and goes back to -1 in Stop.
  return port_ > 0;
}

int SampleSite::Port() const {
  return port_;
}

std::string SampleSite::BaseUrl() const {
  return "http://" + options_.host + ":" + std::to_string(port_.load());
}

// A pattern that is already set keeps its place in the list and gets the new misbehaviour; a new
// pattern is appended.
void SampleSite::SetMisbehaviour(std::string pathPattern, Misbehaviour misbehaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [pattern, existing] : misbehaviours_) {
    if (pattern == pathPattern) {
      existing = std::move(misbehaviour);
      return;
    }
  }
  misbehaviours_.emplace_back(std::move(pathPattern), std::move(misbehaviour));
}

void SampleSite::ClearMisbehaviour(std::string_view pathPattern) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(misbehaviours_, [&](const auto& entry) { return entry.first == pathPattern; });
}

void SampleSite::ClearAllMisbehaviour() {
  std::lock_guard<std::mutex> lock(mutex_);
  misbehaviours_.clear();
}

void SampleSite::SetSearchInterval(int seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A negative interval is clamped to 0, which turns the rule off. The last search is forgotten,
  // so the next search is not refused under the old interval.
  searchIntervalSeconds_ = std::max(seconds, 0);
  lastSearch_.reset();
}

void SampleSite::SetPercentEncodeAccountAnswers(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  percentEncodeAccountAnswers_ = on;
}

void SampleSite::SetVersionInfo(VersionInfo info) {
  std::lock_guard<std::mutex> lock(mutex_);
  versionInfo_ = std::move(info);
}

std::vector<LoggedRequest> SampleSite::RequestLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy taken under the lock, so callers may read it while requests keep arriving.
  return log_;
}

void SampleSite::ClearRequestLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
  // Both vectors are cleared together so they stay the same length. AnswerTime then finds no entry
  // for requests already in flight.
  logSerials_.clear();
}

std::optional<Misbehaviour> SampleSite::TakeMisbehaviour(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto best = misbehaviours_.end();
  std::size_t bestRank = 0;
  for (auto entry = misbehaviours_.begin(); entry != misbehaviours_.end(); ++entry) {
    const std::string& pattern = entry->first;
    if (!PathMatches(pattern, path)) continue;
    // An exact path ranks above every pattern; longer patterns above shorter.
    std::size_t rank = pattern == path ? std::string::npos : pattern.size() + 1;
    if (best == misbehaviours_.end() || rank > bestRank) {
      best = entry;
      bestRank = rank;
    }
  }
  if (best == misbehaviours_.end()) return std::nullopt;
  // Copied before the count is lowered, so the request that uses up the last time still gets the
  // misbehaviour.
  Misbehaviour taken = best->second;
  // A count of 0 or less never runs out. A count of 1 drops to 0 and the entry is erased after
  // this request.
  if (best->second.times > 0 && --best->second.times == 0) misbehaviours_.erase(best);
  return taken;
}

bool SampleSite::Pause(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(pauseMutex_);
  // wait_for returns the predicate's value, so this is false as soon as stopping_ is set (even
  // before waiting) and true after the full duration.
  return !stopSignal_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void SampleSite::Handle(const httplib::Request& request, httplib::Response& response) {
  const std::string& target = request.target;
  std::size_t question = target.find('?');
  std::string path = target.substr(0, question);
  std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
  std::uint64_t serial = 0;
  {
    LoggedRequest logged;
    logged.received = std::chrono::steady_clock::now();
    logged.method = request.method;
    logged.path = path;
    logged.query = query;
    logged.version = request.version;
    for (const auto& [name, value] : request.headers) logged.headers.emplace_back(name, value);
    std::lock_guard<std::mutex> lock(mutex_);
    // Each request gets its own serial. AnswerTime uses it to find the entry again even if the log
    // has been cleared and refilled meanwhile.
    serial = nextSerial_++;
    log_.push_back(std::move(logged));
    logSerials_.push_back(serial);
  }
  // Whichever way the answer ends, its entry learns when it was handed over
  // (unless the log was cleared meanwhile).
  struct AnswerTime final {
    SampleSite& site;
    std::uint64_t serial;
    ~AnswerTime() {
      std::lock_guard<std::mutex> lock(site.mutex_);
      // Scans from the newest entry, where this request most likely sits.
      for (std::size_t i = site.logSerials_.size(); i-- > 0;) {
        if (site.logSerials_[i] == serial) {
          site.log_[i].answered = std::chrono::steady_clock::now();
          break;
        }
      }
    }
  } answerTime{*this, serial};
  std::string host = request.get_header_value("Host");
  // Links follow the Host header, so they point at the address the client actually used. Without
  // that header the configured base URL is used.
  std::string baseUrl = host.empty() ? BaseUrl() : "http://" + host;

  // When no pattern matches, a default-constructed Misbehaviour is used.
  Misbehaviour m = TakeMisbehaviour(path).value_or(Misbehaviour{});
  if (m.delay.count() > 0 && !Pause(m.delay)) {
    // The site is stopping: give up on the connection without an answer body.
    response.set_content_provider(1, "text/plain",
                                  [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  if (!m.redirectTo.empty()) {
    std::string location =
        m.redirectTo.find("://") == std::string::npos ? baseUrl + m.redirectTo : m.redirectTo;
    response.set_redirect(location, 302);
    return;
  }
  SiteAnswer answer;
  // A replaced body comes first, then the error page, then the normal answer. In the first two
  // cases Answer is not called, so sessions and the last-search time stay as they were.
  if (m.body) {
    answer = Page(*m.body);
  } else if (m.errorPage) {
    answer = Page(SearchTooSoonPage(baseUrl));
  } else {
    answer = Answer(target, request.get_header_value("Cookie"), baseUrl, m.hostile);
  }
  // The empty body and the status override apply to whichever answer was chosen.
  if (m.emptyBody) answer.body.clear();
  if (m.status != 0) answer.status = m.status;

  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  // A huge body only counts when it is larger than the real body; otherwise it adds nothing.
  bool streamed =
      m.hugeBodyBytes > answer.body.size() || m.chunkDelay.count() > 0 || m.closeMidBody;
  if (!streamed) {
    response.set_content(answer.body, answer.contentType);
    return;
  }
  // The body goes out piece by piece from a provider: the padding of a huge
  // body is never held in memory, pauses wake up when the site stops, and a
  // provider that gives up closes the connection mid-body.
  auto body = std::make_shared<const ByteString>(std::move(answer.body));
  std::size_t total = std::max(body->size(), m.hugeBodyBytes);
  // With closeMidBody, a 1000-byte body announces 1000 bytes but stops at 500.
  std::size_t cutAt = m.closeMidBody ? total / 2 : total;
  std::size_t chunk = std::max<std::size_t>(m.chunkBytes, 1);
  // Without pauses, chunks are at least 64 KiB, so huge padding is not written a few bytes at a
  // time.
  if (m.chunkDelay.count() == 0) chunk = std::max<std::size_t>(chunk, 64 * 1024);
  auto chunkDelay = m.chunkDelay;
  response.set_content_provider(
      total, answer.contentType,
      [this, body, total, cutAt, chunk, chunkDelay](size_t offset, size_t,
                                                    httplib::DataSink& sink) {
        // Returning false before the announced length is reached makes the library drop the
        // connection.
        if (offset >= cutAt) return false;
        // No pause before the first chunk. A stop during a later pause ends the body.
        if (offset > 0 && chunkDelay.count() > 0 && !Pause(chunkDelay)) return false;
        // The piece is capped by the chunk size, the bytes left, and the cut point.
        std::size_t n = std::min({chunk, total - offset, cutAt - offset});
        ByteString piece;
        piece.reserve(n);
        for (std::size_t pos = offset; pos < offset + n;) {
          if (pos < body->size()) {
            std::size_t take = std::min(offset + n, body->size()) - pos;
            piece.append(*body, pos, take);
            pos += take;
          } else {
            // The filler position comes from the absolute offset, so pieces join seamlessly across
            // calls. With a 100-byte body, position 170 is 70 bytes into the filler, which is 6
            // bytes into a line, so at most 58 bytes are taken to that line's end.
            std::size_t inLine = (pos - body->size()) % kFillerLine.size();
            std::size_t take = std::min(kFillerLine.size() - inLine, offset + n - pos);
            piece.append(kFillerLine.substr(inLine, take));
            pos += take;
          }
        }
        // A failed write returns false, which stops the provider.
        return sink.write(piece.data(), piece.size());
      });
}

SiteAnswer SampleSite::Answer(std::string_view target, std::string_view cookieHeader,
                              std::string_view baseUrl, bool hostile) {
  // The target is split again because Answer is also called directly with a raw target.
  std::size_t question = target.find('?');
  std::string_view path = target.substr(0, question);
  std::string_view rawQuery =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  auto query = ParseQuery(rawQuery);

  if (path == "/" || path == "/index.html" || path == "/index.php") {
    return Page(HomePage(catalogue_, baseUrl));
  }
  if (path == kSearchPathOnly) return AnswerSearch(query, baseUrl);
  if (path == kLoginPath) return AnswerLogin(query, baseUrl);
  if (path == kMemberBlockPathOnly) return AnswerMemberBlock(cookieHeader, baseUrl);
  if (path == kSignUpPathOnly) return AnswerSignUp(query, baseUrl);
  if (path == kVersionDocumentPath) {
    VersionInfo info;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The version info is copied under the lock, and the page is built after the lock is
      // released.
      info = versionInfo_;
    }
    return Page(VersionDocument(info, baseUrl), "text/xml; charset=gb2312");
  }
  // A prefix match; NoticeFile decides which names under the folder exist.
  if (path.substr(0, kNoticeFolder.size()) == kNoticeFolder) {
    auto file = NoticeFile(path.substr(kNoticeFolder.size()), baseUrl);
    return file ? Page(*file, kPlainText) : NotFound(baseUrl);
  }
  if (path == kAddChaptersPath) return AnswerAddChapters(query);
  if (path == kDownloadPathOnly) {
    auto id = StrictNumber(QueryValue(query, "id"));
    const std::optional<Book> book = id ? ServedBook(*id) : std::nullopt;
    if (!book) return NotFound(baseUrl);
    std::string type = QueryValue(query, "type");
    // type only changes the attachment's file name; the body is always the whole book as plain
    // text. id 10001 with type=jar gives "10001.jar".
    if (type != "txt" && type != "udm" && type != "jar") type = "txt";
    SiteAnswer answer = Page(WholeBookText(catalogue_, *book), kPlainText);
    answer.headers.emplace_back(
        "Content-Disposition",
        "attachment; filename=\"" + std::to_string(book->id) + "." + type + "\"");
    return answer;
  }
  if (path.substr(0, 6) == "/book/") {
    std::string_view rest = path.substr(6);
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
      // "/book/<id>.html"
      if (rest.size() > 5 && rest.substr(rest.size() - 5) == ".html") {
        auto id = StrictNumber(rest.substr(0, rest.size() - 5));
        const std::optional<Book> book = id ? ServedBook(*id) : std::nullopt;
        if (book) return Page(BookInfoPage(catalogue_, *book, baseUrl));
      }
      return NotFound(baseUrl);
    }
    std::string_view list = rest.substr(0, slash);
    auto page = ListPageNumber(rest.substr(slash + 1));
    if (!page) return NotFound(baseUrl);
    // Only "list<N>" with N from 1 to kCategoryCount is a category list.
    if (list.substr(0, 4) == "list") {
      auto category = StrictNumber(list.substr(4));
      if (category && *category >= 1 && *category <= kCategoryCount) {
        return Page(CategoryListPage(catalogue_, *category, *page, baseUrl));
      }
      return NotFound(baseUrl);
    }
    if (auto ranking = RankingFromPathName(list)) {
      return Page(RankingListPage(catalogue_, *ranking, *page, baseUrl));
    }
    return NotFound(baseUrl);
  }
  if (path.substr(0, 6) == "/html/" || path.substr(0, 21) == "/files/article/image/") {
    // "<group>/<id>/" + "", "index.html", "<number>.html" or "<id>s.png"
    bool cover = path[1] == 'f';
    GbkTextList parts = SplitText(path.substr(cover ? 21 : 6), "/");
    if (parts.size() < 2 || parts.size() > 3) return NotFound(baseUrl);
    auto group = StrictNumber(parts[0]);
    auto id = StrictNumber(parts[1]);
    const std::optional<Book> book = id ? ServedBook(*id) : std::nullopt;
    // The group folder must equal the id divided by 1000, so book 10001 lives under group 10.
    if (!book || !group || *group != book->id / 1000) return NotFound(baseUrl);
    std::string file = parts.size() == 3 ? parts[2] : std::string();
    if (cover) {
      // The only cover file is "<id>s.png", for example "10001s.png".
      if (file != std::to_string(book->id) + "s.png") return NotFound(baseUrl);
      return Page(BookCover(*book), "image/png");
    }
    if (file.empty() || file == "index.html")
      return Page(ChapterListPage(catalogue_, *book, baseUrl));
    if (file.size() <= 5 || file.substr(file.size() - 5) != ".html") return NotFound(baseUrl);
    auto number = StrictNumber(std::string_view(file).substr(0, file.size() - 5));
    // A number that maps to no chapter of the served book gives -1, and so a 404.
    int index = number ? Catalogue::ChapterIndexOfNumber(*book, *number) : -1;
    if (index < 0) return NotFound(baseUrl);
    return Page(ChapterPage(catalogue_, *book, index, hostile, baseUrl));
  }
  return NotFound(baseUrl);
}

int SampleSite::AddChapters(int bookId, int count) {
  // The catalogue is const, so it is read before the lock is taken.
  const Book* book = catalogue_.FindBook(bookId);
  if (book == nullptr || count < 1 || count > kMaxAddedChapters) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  // A book is capped on all its additions together. After 99,990 added chapters, a count of 20
  // would reach 100,010, so the call returns -1 and nothing changes.
  int& added = addedChapters_[bookId];
  if (added + count > kMaxAddedChapters) return -1;
  added += count;
  return book->chapterCount + added;
}

std::optional<Book> SampleSite::ServedBook(int bookId) const {
  const Book* book = catalogue_.FindBook(bookId);
  if (book == nullptr) return std::nullopt;
  // A copy, so the added count never changes the catalogue's own book.
  Book served = *book;
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto added = addedChapters_.find(bookId); added != addedChapters_.end())
    served.chapterCount += added->second;
  return served;
}

SiteAnswer SampleSite::AnswerAddChapters(const std::map<std::string, GbkText>& query) {
  auto id = StrictNumber(QueryValue(query, "book"));
  auto count = StrictNumber(QueryValue(query, "count"));
  const int chapters = id && count ? AddChapters(*id, *count) : -1;
  SiteAnswer answer =
      Page(chapters < 0 ? GbkText("unknown book or count out of range\n")
                        : std::to_string(*id) + " " + std::to_string(chapters) + "\n",
           kPlainText);
  // 404 when the book id parses but is unknown. 400 for a missing or malformed parameter or a
  // count out of range. On a book made with C chapters, "book=10001&count=5" answers "10001 C+5".
  if (chapters < 0) answer.status = id && !catalogue_.FindBook(*id) ? 404 : 400;
  return answer;
}

SiteAnswer SampleSite::AnswerSearch(const std::map<std::string, GbkText>& query,
                                    std::string_view baseUrl) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    // A refused search does not update lastSearch_, so the interval counts from the last accepted
    // search. With 5 seconds, searches at 0 s, 3 s and 6 s are accepted, refused and accepted.
    if (searchIntervalSeconds_ > 0 && lastSearch_ &&
        now - *lastSearch_ < std::chrono::seconds(searchIntervalSeconds_)) {
      return Page(SearchTooSoonPage(baseUrl));
    }
    lastSearch_ = now;
  }
  // Any searchtype other than "author" searches titles.
  SearchField field =
      QueryValue(query, "searchtype") == "author" ? SearchField::kAuthor : SearchField::kTitle;
  int page = std::max(1, TextToInteger(QueryValue(query, "page")));
  return Page(SearchAnswerPage(catalogue_, field, QueryValue(query, "searchkey"), page, baseUrl));
}

std::string SampleSite::NewSession(const GbkText& userName) {
  // Called with mutex_ held.
  std::uint64_t value = MixSeed(options_.catalogue.seed, ++sessionCounter_);
  // 16 hex digits plus the terminating NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  sessions_[text] = userName;
  return text;
}

SiteAnswer SampleSite::AccountAnswer(GbkText page) const {
  // Called with mutex_ held.
  return Page(percentEncodeAccountAnswers_ ? FormEncode(page) : std::move(page));
}

SiteAnswer SampleSite::AnswerLogin(const std::map<std::string, GbkText>& query,
                                   std::string_view baseUrl) {
  GbkText name = QueryValue(query, "username");
  GbkText password = QueryValue(query, "password");
  std::lock_guard<std::mutex> lock(mutex_);
  auto member = members_.find(name);
  // Name and password must match the stored GBK bytes exactly. A failed login sets no cookie.
  if (member == members_.end() || member->second.password != password) {
    return AccountAnswer(LoginFailurePage(baseUrl));
  }
  SiteAnswer answer = AccountAnswer(LoginSuccessPage(name, baseUrl));
  std::string cookie = std::string(kSessionCookieName) + "=" + NewSession(name) + "; path=/";
  int keep = TextToInteger(QueryValue(query, "usecookie"));
  // A positive usecookie adds a lifetime, for example "; max-age=3600". Otherwise the browser
  // keeps the cookie only for its session.
  if (keep > 0) cookie += "; max-age=" + std::to_string(keep);
  answer.headers.emplace_back("Set-Cookie", cookie);
  return answer;
}

SiteAnswer SampleSite::AnswerMemberBlock(std::string_view cookieHeader, std::string_view baseUrl) {
  std::string session = SessionFromCookies(cookieHeader);
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = sessions_.find(session);
  // No cookie and an unknown session both get the logged-out block.
  if (session.empty() || found == sessions_.end())
    return AccountAnswer(MemberBlock(std::nullopt, baseUrl));
  const GbkText& name = found->second;
  return AccountAnswer(MemberBlock(std::make_pair(name, members_[name].level), baseUrl));
}

SiteAnswer SampleSite::AnswerSignUp(const std::map<std::string, GbkText>& query,
                                    std::string_view baseUrl) {
  GbkText name = QueryValue(query, "username");
  GbkText password = QueryValue(query, "password");
  GbkText repeated = QueryValue(query, "repassword");
  GbkText email = QueryValue(query, "email");
  std::lock_guard<std::mutex> lock(mutex_);
  GbkTextList reasons;
  // The name gets at most one reason and the password at most one. The email check adds its own,
  // and every reason found is listed at once. The 30-character limit is counted in GBK bytes.
  if (name.empty()) {
    reasons.push_back("用户名不能为空！"_gbk);
  } else if (name.size() > 30) {
    reasons.push_back("用户名长度不能超过30个字符！"_gbk);
  } else if (members_.count(name) > 0) {
    reasons.push_back("该用户名已经被注册，请换一个！"_gbk);
  }
  if (password.empty()) {
    reasons.push_back("密码不能为空！"_gbk);
  } else if (password != repeated) {
    reasons.push_back("两次输入的密码不一致！"_gbk);
  }
  if (!LooksLikeEmail(email)) reasons.push_back("Email格式不正确！"_gbk);
  if (!reasons.empty()) return AccountAnswer(SiteErrorPage(reasons, baseUrl));
  // A new member gets the new-member level and is logged in with a cookie that has no max-age.
  members_[name] = {password, Utf8ToGbk(kNewMemberLevel)};
  SiteAnswer answer = AccountAnswer(SignUpSuccessPage(name, baseUrl));
  answer.headers.emplace_back(
      "Set-Cookie", std::string(kSessionCookieName) + "=" + NewSession(name) + "; path=/");
  return answer;
}

}  // namespace sample_site

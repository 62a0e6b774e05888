// How a request ends when the other side fails it: no listener, a connection
// that never completes, an answer that never comes or stops half-way, an
// answer that trickles past the deadline or below the low-speed limit, a body
// beyond the size limit, and a stop request of the calling job; and the name
// each of these ends with.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "base/job.h"
#include "loopback_server.h"
#include "net/http_read_file.h"
#include "net/request_error.h"
#include "net/request_limits.h"
#include "net/site_request.h"
#include "net_test_support.h"
#include "sample_site.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Headers promising 100 bytes, then only the first three.
const std::string kPartialAnswer =
    "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nabc";

using TransferLimitsTest = NetTest;

TEST_F(TransferLimitsTest, NoListenerGivesEmptyResultAtOnce) {
  const std::string url = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/list/1.html";
  const auto start = Clock::now();
  EXPECT_EQ(SiteRequest(url), "");
  EXPECT_EQ(SiteRequestText(url), "");
  EXPECT_EQ(HttpReadFile(url), "");
  // Long before the connect limit (18 s) could end it.
  EXPECT_LT(MillisecondsSince(start), RequestConnectTimeoutMs() / 2);
}

TEST_F(TransferLimitsTest, ConnectionThatNeverCompletesEndsAtTheConnectLimit) {
  StalledListener listener;
  SetRequestTimeoutsForTesting(150, 5000);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/";
  const auto start = Clock::now();
  EXPECT_EQ(SiteRequest(url), "");
  const long long elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 140);
  // Long before the deadline (60 s), however slow the machine.
  EXPECT_LT(elapsed, RequestDeadlineMs() / 3);
}

TEST_F(TransferLimitsTest, AnswerThatNeverComesEndsAtTheStallLimit) {
  // The server would hold the connection for a minute.
  LoopbackServer server([](const std::string&, int) { return CannedReply{"", 60000}; });
  SetRequestTimeoutsForTesting(1000, 150);
  const auto start = Clock::now();
  EXPECT_EQ(SiteRequest(server.BaseUrl() + "/slow"), "");
  EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/slow"), "");
  const long long elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 2 * 140);
  EXPECT_LT(elapsed, 30000);
}

TEST_F(TransferLimitsTest, BodyStalledHalfWayIsReturnedBySiteRequestOnly) {
  LoopbackServer server([](const std::string&, int) { return CannedReply{kPartialAnswer, 5000}; });
  SetRequestTimeoutsForTesting(1000, 150);
  EXPECT_EQ(SiteRequest(server.BaseUrl() + "/part"), "abc");
  EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/part"), "");
}

TEST_F(TransferLimitsTest, ConnectionClosedHalfWayKeepsWhatArrived) {
  LoopbackServer server(kPartialAnswer);
  EXPECT_EQ(SiteRequest(server.BaseUrl() + "/cut"), "abc");
  EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/cut"), "");
}

TEST_F(TransferLimitsTest, StopRequestEndsASlowBodyPromptly) {
  // The server would hold the connection for a minute after "abc".
  LoopbackServer server([](const std::string&, int) { return CannedReply{kPartialAnswer, 60000}; });
  auto body = std::make_shared<ByteString>("unset");
  const std::string url = server.BaseUrl() + "/chapter";
  const JobHandle job = StartJob([body, url] { *body = SiteRequest(url); });
  ASSERT_TRUE(server.WaitForReplies(1, 30000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let "abc" arrive
  ASSERT_FALSE(job.Finished());

  const auto stoppedAt = Clock::now();
  job.RequestStop();
  ASSERT_TRUE(job.WaitFinished(30000));
  EXPECT_LT(MillisecondsSince(stoppedAt), 15000);
  EXPECT_EQ(*body, "abc");
}

// The limit is 64 MiB; the test lowers it to keep the transfer small.
TEST_F(TransferLimitsTest, BodyBeyondTheLimitIsCutThere) {
  EXPECT_EQ(RequestBodyLimit(), 64u * 1024u * 1024u);
  SetRequestBodyLimitForTesting(100000);
  std::string body;
  for (int i = 0; body.size() < 300000; ++i) body += std::to_string(i) + ",";
  // With and without a Content-Length line (the body then ends with the connection).
  const std::string withLength = HttpReply("200 OK", body);
  const std::string withoutLength = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
  for (const std::string& answer : {withLength, withoutLength}) {
    LoopbackServer server(answer);
    EXPECT_EQ(SiteRequest(server.BaseUrl() + "/huge"), body.substr(0, 100000));
    EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/huge"), "");
  }
  SetRequestBodyLimitForTesting(0);
  LoopbackServer server(withoutLength);
  EXPECT_EQ(HttpReadFile(server.BaseUrl() + "/whole"), body);
}

TEST_F(TransferLimitsTest, LimitsHaveTheirDefaultsAndTestOverridesRestoreThem) {
  EXPECT_EQ(RequestConnectTimeoutMs(), 18000);
  EXPECT_EQ(RequestIdleTimeoutMs(), 18000);
  EXPECT_EQ(RequestDeadlineMs(), 60000);
  EXPECT_EQ(RequestLowSpeedBytesPerSecond(), 50);
  EXPECT_EQ(RequestLowSpeedWindowMs(), 20000);
  // The low-speed window must outlast the idle limit (see request_limits.h).
  EXPECT_GT(RequestLowSpeedWindowMs(), RequestIdleTimeoutMs());
  EXPECT_LT(RequestLowSpeedWindowMs(), RequestDeadlineMs());

  SetRequestDeadlineForTesting(700);
  SetRequestLowSpeedForTesting(3000, 250);
  EXPECT_EQ(RequestDeadlineMs(), 700);
  EXPECT_EQ(RequestLowSpeedBytesPerSecond(), 3000);
  EXPECT_EQ(RequestLowSpeedWindowMs(), 250);
  SetRequestDeadlineForTesting(0);
  SetRequestLowSpeedForTesting(-1, 0);
  EXPECT_EQ(RequestDeadlineMs(), 60000);
  EXPECT_EQ(RequestLowSpeedBytesPerSecond(), 50);
  EXPECT_EQ(RequestLowSpeedWindowMs(), 20000);
}

TEST_F(TransferLimitsTest, EveryErrorHasItsOwnName) {
  std::set<std::string_view> names;
  for (int value = static_cast<int>(RequestError::kNone);
       value <= static_cast<int>(RequestError::kFailed); ++value) {
    const std::string_view name = RequestErrorName(static_cast<RequestError>(value));
    EXPECT_FALSE(name.empty()) << value;
    EXPECT_NE(name, "unknown") << value;
    EXPECT_TRUE(names.insert(name).second) << "repeated name " << name;
  }
  EXPECT_EQ(RequestErrorName(RequestError::kDeadlineReached), "deadline reached");
  EXPECT_EQ(RequestErrorName(RequestError::kTooSlow), "too slow");
}

TEST_F(TransferLimitsTest, EachWayARequestEndsIsNamed) {
  StalledListener stalled;
  LoopbackServer silent([](const std::string&, int) { return CannedReply{"", 60000}; });
  LoopbackServer cut(kPartialAnswer);
  LoopbackServer page(HttpReply("200 OK", "whole"));
  LoopbackServer missing(HttpReply("404 Not Found", "no such page"));
  LoopbackServer huge(HttpReply("200 OK", std::string(3000, 'x')));
  // Short enough to keep the test quick, long enough that the good pages
  // arrive within them on a loaded machine.
  SetRequestTimeoutsForTesting(1000, 1000);
  SetRequestBodyLimitForTesting(1000);
  const std::string unused = "http://127.0.0.1:" + std::to_string(UnusedPort());
  struct Case {
    std::string url;
    RequestError error;
    bool complete;
    long status;
    std::string body;  // as SiteRequest gives it
  };
  const Case cases[] = {
      {page.BaseUrl() + "/p", RequestError::kNone, true, 200, "whole"},
      // The error page is whole and SiteRequest still returns it.
      {missing.BaseUrl() + "/p", RequestError::kHttpStatus, true, 404, "no such page"},
      {unused + "/p", RequestError::kRefused, false, 0, ""},
      {"http://127.0.0.1:" + std::to_string(stalled.Port()) + "/p", RequestError::kConnectTimedOut,
       false, 0, ""},
      {silent.BaseUrl() + "/p", RequestError::kIdleTimedOut, false, 0, ""},
      {cut.BaseUrl() + "/p", RequestError::kConnectionLost, false, 200, "abc"},
      {huge.BaseUrl() + "/p", RequestError::kBodyTooLarge, false, 200, std::string(1000, 'x')},
      {"http://127.0.0.1:70000/p", RequestError::kBadAddress, false, 0, ""},
      {"http://a b/p", RequestError::kBadAddress, false, 0, ""},
      {page.BaseUrl() + "/p\r\nX-Injected: 1", RequestError::kBadAddress, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const TransferResult result = SiteRequestResult(c.url);
    EXPECT_EQ(RequestErrorName(result.error), RequestErrorName(c.error));
    EXPECT_EQ(result.complete, c.complete);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);
    // The plain GET names the same end and returns a body only when whole
    // and not an error page.
    const TransferResult file = HttpReadFileResult(c.url);
    EXPECT_EQ(RequestErrorName(file.error), RequestErrorName(c.error));
    EXPECT_EQ(file.body, c.error == RequestError::kNone ? c.body : "");
  }
  EXPECT_EQ(HttpReadFileResult("").error, RequestError::kBadAddress);
  // Nothing reached the page server but the two good requests.
  EXPECT_EQ(page.Requests().size(), 2u);
}

// The sample site's chapter page, which tests make arrive slowly with the
// site's chunk-delay misbehaviour.
class SlowAnswerTest : public NetTest {
 protected:
  static void SetUpTestSuite() {
    site_ = new sample_site::SampleSite();
    ASSERT_GT(site_->Start(), 0);
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  void SetUp() override {
    NetTest::SetUp();
    site_->ClearAllMisbehaviour();
    const sample_site::Catalogue& catalogue = site_->catalogue();
    const sample_site::Book& book = *catalogue.FindBook(sample_site::kLongBookId);
    path_ = sample_site::ChapterPath(book.id, catalogue.ChapterAt(book, 2).number);
    page_ = sample_site::ChapterPage(catalogue, book, 2, false, site_->BaseUrl());
  }
  void TearDown() override {
    site_->ClearAllMisbehaviour();
    NetTest::TearDown();
  }
  // The chapter in pieces of `bytes`, `everyMs` apart, after `delayMs`.
  std::string SlowChapter(int everyMs, std::size_t bytes, int delayMs = 0) {
    sample_site::Misbehaviour slow;
    slow.delay = std::chrono::milliseconds(delayMs);
    slow.chunkDelay = std::chrono::milliseconds(everyMs);
    slow.chunkBytes = bytes;
    site_->SetMisbehaviour(path_, slow);
    return site_->BaseUrl() + path_;
  }

  static sample_site::SampleSite* site_;
  std::string path_;
  GbkText page_;
};

sample_site::SampleSite* SlowAnswerTest::site_ = nullptr;

// One byte every 40 ms is never idle; only the deadline ends it.
TEST_F(SlowAnswerTest, TrickleEndsAtTheDeadlineWithWhatArrived) {
  ASSERT_GT(page_.size(), 1000u);  // far more than the deadline lets through
  const std::string url = SlowChapter(40, 1);
  SetRequestDeadlineForTesting(600);
  for (const bool plainGet : {false, true}) {
    SCOPED_TRACE(plainGet ? "HttpReadFileResult" : "SiteRequestResult");
    const auto start = Clock::now();
    const TransferResult result = plainGet ? HttpReadFileResult(url) : SiteRequestResult(url);
    const long long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 600);
    // The whole page would take a minute.
    EXPECT_LT(elapsed, 20000);
    EXPECT_EQ(RequestErrorName(result.error), RequestErrorName(RequestError::kDeadlineReached));
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.status, 200);
    if (plainGet) {
      EXPECT_EQ(result.body, "");
    } else {
      EXPECT_FALSE(result.body.empty());
      EXPECT_LT(result.body.size(), page_.size());
      EXPECT_EQ(result.body, page_.substr(0, result.body.size()));
    }
  }
}

// 25 bytes/s against a limit of 2000 bytes/s over 400 ms: the low-speed
// limit ends it long before the deadline.
TEST_F(SlowAnswerTest, TrickleBelowTheLowSpeedLimitEndsAsTooSlow) {
  const std::string url = SlowChapter(40, 1);
  SetRequestLowSpeedForTesting(2000, 400);
  SetRequestDeadlineForTesting(30000);
  const auto start = Clock::now();
  const TransferResult result = SiteRequestResult(url);
  const long long elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 400);
  EXPECT_LT(elapsed, 30000);
  EXPECT_EQ(RequestErrorName(result.error), RequestErrorName(RequestError::kTooSlow));
  EXPECT_FALSE(result.complete);
  EXPECT_FALSE(result.body.empty());
  EXPECT_EQ(result.body, page_.substr(0, result.body.size()));
}

// With a short low-speed window, answers that are slow but steady, or that
// start late, arrive whole: the low-speed clock starts at the first byte and
// a pause shorter than the window is no fault. The window is several times
// the pauses, so that a loaded machine stretching a pause does not end a
// page.
TEST_F(SlowAnswerTest, SlowButSteadyPagesStillLoad) {
  SetRequestDeadlineForTesting(60000);
  SetRequestLowSpeedForTesting(2000, 1200);
  SetRequestTimeoutsForTesting(10000, 10000);
  struct Case {
    const char* what;
    int everyMs;
    std::size_t bytes;
    int delayMs;
  };
  const Case cases[] = {
      {"at once", 0, 512, 0},
      {"thinks longer than the window, then sends", 0, 512, 1500},
      {"1 KB every 50 ms", 50, 1024, 0},
      {"2 KB with pauses of 300 ms", 300, 2048, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string url = SlowChapter(c.everyMs, c.bytes, c.delayMs);
    const TransferResult result = SiteRequestResult(url);
    EXPECT_EQ(RequestErrorName(result.error), RequestErrorName(RequestError::kNone));
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, page_);
    EXPECT_EQ(HttpReadFile(url), page_);
  }
}

TEST_F(SlowAnswerTest, StopRequestEndsATrickleAtOnceAndIsNamed) {
  const std::string url = SlowChapter(40, 1);
  auto result = std::make_shared<TransferResult>();
  const JobHandle job = StartJob([result, url] { *result = SiteRequestResult(url); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // some bytes arrive
  ASSERT_FALSE(job.Finished());

  const auto stoppedAt = Clock::now();
  job.RequestStop();
  ASSERT_TRUE(job.WaitFinished(30000));
  // The whole page would take a minute.
  EXPECT_LT(MillisecondsSince(stoppedAt), 15000);
  EXPECT_EQ(RequestErrorName(result->error), RequestErrorName(RequestError::kStopped));
  EXPECT_FALSE(result->complete);
  EXPECT_FALSE(result->body.empty());
  EXPECT_EQ(result->body, page_.substr(0, result->body.size()));
}

}  // namespace

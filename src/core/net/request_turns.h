#pragma once

// Requests in flight to the site, program-wide, and the turns that keep the
// program's background work polite.
//
// Every request the engine sends (PerformTransfer) counts while it runs. A
// request the user asked for (a list, a chapter, a search) goes at once,
// whatever else is running: it never waits behind background work. Work the
// user did not ask for (reading ahead, downloads, shelf checks) marks its job
// thread with a BackgroundRequests scope; its requests wait until fewer than
// kSiteRequestsAtOnce requests are in flight, so that background work never
// adds a third request to the site and yields to the user's. A background
// request whose job is asked to stop while it waits is not sent.

#include <cstddef>

// At most this many requests at a time, counting the user's, before a
// background request is sent.
inline constexpr std::size_t kSiteRequestsAtOnce = 2;

// While it lives, requests made on this thread are background requests.
// Scopes nest; one thread only (the job's).
class BackgroundRequests final {
 public:
  BackgroundRequests();
  ~BackgroundRequests();
  BackgroundRequests(const BackgroundRequests&) = delete;
  BackgroundRequests& operator=(const BackgroundRequests&) = delete;
};

// One request's place among those in flight, held while it runs.
class RequestTurn final {
 public:
  // Takes the place: at once for a request the user asked for; for a
  // background request, once fewer than kSiteRequestsAtOnce are in flight,
  // or never when the calling job is asked to stop first (Granted() false).
  RequestTurn();
  ~RequestTurn();
  RequestTurn(const RequestTurn&) = delete;
  RequestTurn& operator=(const RequestTurn&) = delete;

  bool Granted() const { return granted_; }

 private:
  bool granted_ = false;
};

// The requests in flight now (tests).
std::size_t RequestsInFlight();

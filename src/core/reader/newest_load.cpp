/*
 * Start bumps the shared counter; a ticket stays current while the counter still equals its
 * generation.
 */
#include "reader/newest_load.h"

bool LoadTicket::Current() const {
  return !newest || newest->load() == generation;
}

NewestLoad::NewestLoad() : newest_(std::make_shared<std::atomic<int>>(0)) {}

LoadTicket NewestLoad::Start() {
  return {newest_, ++*newest_};
}

bool NewestLoad::IsNewest(const LoadTicket& ticket) const {
  return ticket.newest == newest_ && ticket.Current();
}

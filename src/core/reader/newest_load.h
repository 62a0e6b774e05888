#pragma once

// Of several loads of one kind (chapter lists, chapters), the newest wins:
// each load takes a ticket when it starts, and a ticket stops being current
// once a newer load has started. A ticket shares the counter with its
// NewestLoad, so a job may ask its ticket from any thread, also after the
// owner of the NewestLoad (a window) is gone; it stays current then, and the
// job learns of the owner's end its own way.

#include <atomic>
#include <memory>

struct LoadTicket {
  std::shared_ptr<const std::atomic<int>> newest;
  int generation = 0;

  // False once a newer Start() ran. A ticket from no NewestLoad (default
  // made) is always current.
  bool Current() const;
};

class NewestLoad {
 public:
  NewestLoad();

  // Starts a load: its ticket is the newest from now on.
  LoadTicket Start();
  // Whether `ticket` is the newest ticket this NewestLoad gave.
  bool IsNewest(const LoadTicket& ticket) const;

 private:
  std::shared_ptr<std::atomic<int>> newest_;
};

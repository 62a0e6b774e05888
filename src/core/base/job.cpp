#include "base/job.h"
#include "base/jobs_running.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct JobHandle::State {
  std::atomic<bool> stopRequested{false};
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
};

namespace {
// The state of the job running on this thread (null elsewhere).
thread_local JobHandle::State* currentJob = nullptr;
// The jobs started and not yet returned.
std::atomic<int> jobsRunning{0};
}  // namespace

int JobsRunning() {
  return jobsRunning.load();
}

void JobHandle::RequestStop() const {
  if (state_) state_->stopRequested.store(true);
}

bool JobHandle::StopRequested() const {
  return state_ && state_->stopRequested.load();
}

bool JobHandle::Finished() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

bool JobHandle::WaitFinished(int timeoutMs) const {
  if (!state_) return true;
  std::unique_lock lock(state_->mutex);
  if (timeoutMs < 0) {
    state_->finishedChanged.wait(lock, [&] { return state_->finished; });
    return true;
  }
  return state_->finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return state_->finished; });
}

JobHandle StartJob(std::function<void()> procedure) {
  auto state = std::make_shared<JobHandle::State>();
  ++jobsRunning;
  std::thread([state, procedure = std::move(procedure)]() mutable {
    currentJob = state.get();
    procedure();
    // What the procedure holds (a library, a callback's objects) is let go
    // before the job counts as finished: whoever waits for it may close the
    // library or end the program next.
    procedure = nullptr;
    currentJob = nullptr;
    {
      std::lock_guard lock(state->mutex);
      state->finished = true;
    }
    state->finishedChanged.notify_all();
    // Last: nothing of the job's is touched after this.
    state = nullptr;
    --jobsRunning;
  }).detach();
  return JobHandle(std::move(state));
}

bool StopRequested() {
  return currentJob && currentJob->stopRequested.load();
}

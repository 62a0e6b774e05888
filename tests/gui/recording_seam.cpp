/*
 * Records each message box, address and end-of-program request made through the desktop seam,
 * under one mutex, so a test reads copies afterwards or clears them between steps; Install makes a
 * fresh recorder the seam.
 */
#include "recording_seam.h"

#include "gui/kit/text_convert.h"

std::shared_ptr<RecordingSeam> RecordingSeam::Install() {
  auto seam = std::make_shared<RecordingSeam>();
  SetDesktopSeam(seam);
  return seam;
}

void RecordingSeam::ShowMessage(const GbkText& text, const GbkText& title, MessageIcon icon) {
  std::lock_guard lock(mutex_);
  messages_.push_back({ToQt(text), ToQt(title), icon});
}

void RecordingSeam::OpenUrl(const GbkText& url) {
  std::lock_guard lock(mutex_);
  urls_ << ToQt(url);
}

// The exit code is dropped; only the number of requests is counted.
void RecordingSeam::EndProgram(int) {
  std::lock_guard lock(mutex_);
  ++ends_;
}

// Returns a copy made under the lock, so the caller can read it while other threads keep
// recording.
std::vector<RecordingSeam::Message> RecordingSeam::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

QStringList RecordingSeam::Urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

int RecordingSeam::EndRequests() const {
  std::lock_guard lock(mutex_);
  return ends_;
}

void RecordingSeam::Clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  urls_.clear();
  ends_ = 0;
}

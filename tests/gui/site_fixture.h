#pragma once

// What every window test needs: folders of its own (HOME, XDG and APPDATA in
// a temporary folder), the sample site running in-process on a free port with
// the reader's addresses pointing at it, and a recording desktop seam.

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "recording_seam.h"

namespace sample_site {
class SampleSite;
struct SampleSiteOptions;
}  // namespace sample_site

class SiteFixture final {
 public:
  SiteFixture();
  // A site with a catalogue of its own (a book of ten thousand chapters).
  explicit SiteFixture(const sample_site::SampleSiteOptions& options);
  ~SiteFixture();

  sample_site::SampleSite& site() { return *site_; }
  RecordingSeam& seam() { return *seam_; }
  QString BaseUrl() const;
  QString HomeDir() const { return home_.path(); }

  // Path and query of every request the site has seen, oldest first.
  QStringList RequestedPaths() const;
  void ClearRequestLog();

  // Points the reader at a port where nothing listens.
  void UseDeadSite();

 private:
  QTemporaryDir home_;
  std::unique_ptr<sample_site::SampleSite> site_;
  std::shared_ptr<RecordingSeam> seam_;
};

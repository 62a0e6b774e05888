#include "app/demo_site.h"

#include "sample_site.h"

namespace {

sample_site::SampleSite& DemoSite() {
  // Lives until the process ends; the program ends with _Exit, so it is
  // never torn down under a running request.
  static auto* site = new sample_site::SampleSite;
  return *site;
}

}  // namespace

std::string StartDemoSite() {
  if (DemoSite().Start(0) < 0) return {};
  return DemoSite().BaseUrl();
}

void StopDemoSite() {
  DemoSite().Stop();
}

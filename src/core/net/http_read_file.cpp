/*
 * Runs the plain GET as one PerformTransfer call and empties the body of any answer that came
 * incomplete or with an error status.
 */
#include "net/http_read_file.h"

#include "net/transfer.h"

TransferResult HttpReadFileResult(const GbkText& url) {
  if (url.empty()) {
    TransferResult refused;
    refused.error = RequestError::kBadAddress;
    return refused;
  }
  TransferSpec spec;
  spec.url = url;
  spec.http10 = true;
  spec.headerLines = {"Accept: */*"};
  TransferResult result = PerformTransfer(spec);
  // The status and error stay set, so a caller of the Result variant still learns why the body is
  // empty.
  if (!result.complete || result.status >= 400) result.body.clear();
  return result;
}

ByteString HttpReadFile(const GbkText& url) {
  return std::move(HttpReadFileResult(url).body);
}

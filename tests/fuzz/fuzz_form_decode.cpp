// Fuzz target: percent-decoding of the site's answers, and encoding of form
// values. The input is the text to decode, and the value to encode.
//  - Decoding never lengthens a text, copies a text without "%" as it is, and
//    makes no zero byte (a decoded zero byte is dropped; plain ones are copied).
//  - Encoding leaves letters and digits and writes every other byte as "%"
//    and two upper-case hexadecimal digits.
//  - Decoding an encoded value gives the value back, less its zero bytes.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/form_encoding.h"
#include "fuzz_check.h"

namespace {

bool IsLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsUpperHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const GbkText decoded = FormDecode(input);
  FUZZ_CHECK(decoded.size() <= input.size());
  FUZZ_CHECK(std::count(decoded.begin(), decoded.end(), '\0') <=
             std::count(input.begin(), input.end(), '\0'));
  if (input.find('%') == std::string_view::npos) FUZZ_CHECK(decoded == input);

  const GbkText encoded = FormEncode(input);
  const auto plain =
      static_cast<std::size_t>(std::count_if(input.begin(), input.end(), IsLetterOrDigit));
  FUZZ_CHECK(encoded.size() == plain + 3 * (input.size() - plain));
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      FUZZ_CHECK(i + 2 < encoded.size() && IsUpperHexDigit(encoded[i + 1]) &&
                 IsUpperHexDigit(encoded[i + 2]));
      i += 2;
    } else {
      FUZZ_CHECK(IsLetterOrDigit(encoded[i]));
    }
  }

  GbkText withoutZeros(input);
  std::erase(withoutZeros, '\0');
  FUZZ_CHECK(FormDecode(encoded) == withoutZeros);
  return 0;
}

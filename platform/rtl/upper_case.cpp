/*
 * Uppercases UTF-8 text byte by byte for ASCII letters and the two-byte Latin-1 lowercase letters;
 * every other byte passes through unchanged. EqualsIgnoreCase compares texts of equal length byte
 * by byte through std::tolower.
 */
#include "platform/rtl/upper_case.h"

#include <cctype>

std::string UpperCase(std::string_view utf8) {
  std::string out(utf8);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = out[i];
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // U+00E0..U+00FE (but U+00F7, the division sign) is 0xC3 0xA0..0xBE.
      unsigned char next = out[i + 1];
      // Lowering the second byte by 0x20 maps U+00E0 (0xC3 0xA0, à) to U+00C0 (0xC3 0x80, À).
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7) out[i + 1] = static_cast<char>(next - 0x20);
      // Skips the second byte whether or not it changed, so it is never read as a character on its
      // own.
      ++i;
    }
  }
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Texts of different byte lengths are never equal, whatever their letters.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

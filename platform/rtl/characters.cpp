/*
 * Counts, reads and classifies UTF-8 characters. Decoding and the Unicode categories come from
 * utf8proc, while CharacterCount works on the raw bytes alone.
 */
#include "platform/rtl/characters.h"

#include <utf8proc.h>

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;  // not inside a character
  return count;
}

std::pair<char32_t, std::size_t> FirstCharacter(std::string_view utf8) {
  utf8proc_int32_t c = 0;
  const utf8proc_ssize_t length =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                       static_cast<utf8proc_ssize_t>(utf8.size()), &c);
  // utf8proc_iterate reports malformed input with a negative length; that case and a zero length
  // both give {0, 0}.
  if (length <= 0) return {0, 0};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(length)};
}

bool IsPrintable(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return false;
    default:
      return true;
  }
}

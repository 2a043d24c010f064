/*
 * Makes random session ids and checks that a text has their shape.
 */
#include "platform/web/sessions/session_id.h"

#include <sys/random.h>

#include <stdexcept>

#include "platform/web/sessions/digest.h"

std::string NewSessionId() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may return fewer bytes than asked, so it loops until all 16 are filled; a negative
  // result throws.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) throw std::runtime_error("the system's random generator failed");
    got += static_cast<size_t>(n);
  }
  return Hex({reinterpret_cast<const char*>(bytes), sizeof bytes});
}

bool LooksLikeSessionId(std::string_view text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

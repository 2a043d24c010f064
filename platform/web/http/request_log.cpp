#include "platform/web/http/request_log.h"

#include <cstdint>

namespace {

constexpr auto kSecond = std::chrono::seconds(1);
// Shares counted at once; beyond it their refusals are summed as one.
constexpr std::size_t kCountedShares = 4096;
const char* const kOtherShares = "(other addresses)";

// The code point of a well-formed UTF-8 sequence at the start of s and its
// length; length 0 when the first byte starts none.
std::pair<char32_t, std::size_t> Decode(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length;
  char32_t cp;
  char32_t least;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (s.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, length};
}

// Characters that a terminal or a log viewer does not show as themselves.
bool Unprintable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) ||   // C0, DEL, C1
         cp == 0x00AD || cp == 0x061C || cp == 0x180E ||  // soft hyphen, Arabic letter mark
         (cp >= 0x200B && cp <= 0x200F) ||               // zero widths, LRM, RLM
         (cp >= 0x2028 && cp <= 0x202E) ||               // separators, LRE..RLO
         (cp >= 0x2060 && cp <= 0x206F) ||               // word joiner, isolates LRI..PDI
         cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB);  // BOM, annotation marks
}

void AppendHex(std::string& out, const char* prefix, std::uint32_t value, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

}  // namespace

std::string LogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto [cp, length] = Decode(text);
    if (length == 0) {
      AppendHex(out, "\\x", static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    if (cp == '\\') {
      out += "\\\\";
    } else if (!Unprintable(cp)) {
      out.append(text.substr(0, length));
    } else if (length == 1) {
      AppendHex(out, "\\x", cp, 2);
    } else {
      AppendHex(out, "\\u", cp, 4);
    }
    text.remove_prefix(length);
  }
  return out;
}

void RefusalLog::Refused(const std::string& share, int status, const char* reason,
                         Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Key key{share, status, reason};
  auto it = counted_.find(key);
  if (it == counted_.end() && counted_.size() >= kCountedShares) {
    std::get<0>(key) = kOtherShares;
    it = counted_.find(key);
  }
  if (it != counted_.end()) {
    ++it->second.more;
    return;
  }
  Write(key, 1);
  counted_.emplace(std::move(key), Counted{now, 0});
}

void RefusalLog::Flush(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  for (auto it = counted_.begin(); it != counted_.end();) {
    Counted& counted = it->second;
    if (now != Clock::time_point::max() && now - counted.since < kSecond) {
      ++it;
      continue;
    }
    if (counted.more == 0) {  // a quiet second: the next one is written at once
      it = counted_.erase(it);
      continue;
    }
    Write(it->first, counted.more);
    counted = {now, 0};
    ++it;
  }
  std::fflush(out_);
}

void RefusalLog::Write(const Key& key, long count) {
  const auto& [share, status, reason] = key;
  if (count == 1)
    std::fprintf(out_, "%s refused %d %s\n", share.c_str(), status, reason.c_str());
  else
    std::fprintf(out_, "%s refused %d %s x%ld\n", share.c_str(), status, reason.c_str(), count);
}

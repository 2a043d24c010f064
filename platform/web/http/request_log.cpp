/*
 * LogText escapes client text one character at a time, as FirstCharacter splits it. RefusalLog
 * maps each share, status and reason, under one mutex, to the time of its last line and the
 * refusals since. Refused writes the first refusal and counts the rest, and Flush writes each
 * count whose second has passed.
 */
#include "platform/web/http/request_log.h"

#include <cstdint>

#include "platform/rtl/characters.h"

namespace {

constexpr auto kSecond = std::chrono::seconds(1);
// Shares counted at once; beyond it their refusals are summed as one.
constexpr std::size_t kCountedShares = 4096;
const char* const kOtherShares = "(other addresses)";

// Writes the digits most significant first: 27 with two digits gives shifts 4 then 0, so "1B".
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
    const auto [cp, length] = FirstCharacter(text);
    // A length of zero marks a byte that starts no character; it is escaped alone so the loop
    // still advances.
    if (length == 0) {
      AppendHex(out, "\\x", static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    if (cp == '\\') {
      out += "\\\\";
    } else if (IsPrintable(cp)) {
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
  // Once the map holds kCountedShares keys, a new share is counted under kOtherShares with the
  // same status and reason.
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
    // The destructor passes the maximum time point, so every pending count is written whatever its
    // age.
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

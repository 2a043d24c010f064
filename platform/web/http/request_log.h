#pragma once
// The server's log on standard error: what a client sent, written so that it
// cannot forge a line or hide its text (no control characters, no bidi
// overrides), and refusals summed so that a flood of them writes a few lines.
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

// The text with every character that is not printable escaped: C0 controls,
// DEL and bytes that are not UTF-8 as \xHH; C1 controls (U+0080-U+009F),
// bidi controls (U+202E and its kin), other invisible format characters and
// the line and paragraph separators as \uHHHH; a backslash as \\.
std::string LogText(std::string_view text);

// Refusals of one kind (status and reason) from one address share: the first
// is written at once, later ones within the second are counted, and the count
// is written when the second is over ("<share> refused <status> <reason> x<n>"),
// so about one line per share and kind a second. Thread-safe.
class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RefusalLog(std::FILE* out = stderr) : out_(out) {}
  ~RefusalLog() { Flush(Clock::time_point::max()); }
  RefusalLog(const RefusalLog&) = delete;
  RefusalLog& operator=(const RefusalLog&) = delete;

  // reason: a fixed text of the server's own.
  void Refused(const std::string& share, int status, const char* reason,
               Clock::time_point now = Clock::now());
  // Writes the counts whose second is over; the door calls it every second.
  void Flush(Clock::time_point now = Clock::now());

 private:
  using Key = std::tuple<std::string, int, std::string>;  // share, status, reason
  struct Counted {
    Clock::time_point since;  // its last line
    long more = 0;            // refused since then
  };
  void Write(const Key& key, long count);

  std::FILE* const out_;
  std::mutex mutex_;
  std::map<Key, Counted> counted_;  // guarded by mutex_
};

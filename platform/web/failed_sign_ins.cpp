/*
 * Counts failed sign-ins under two keys at once, the waiter code and the client address, in one
 * map behind one mutex. Admit() takes the lock, makes room if the map is full and finds both
 * records, forgetting their old failures first. It refuses the attempt with the longer of the two
 * waits, or counts one failure on each key before any password is checked. The returned Attempt
 * then settles that failure. Passed() erases the code's record and gives back the address's
 * failure, Failed() keeps both, and an Attempt dropped unsettled gives both back.
 */
#include "platform/web/failed_sign_ins.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/rtl/environment.h"

namespace {

using std::chrono::milliseconds;

// A value below zero or above a billion falls back to the current setting, so
// TRAMONDA_SIGN_IN_WAIT_MS=-1 keeps the 6000 ms default.
int Setting(const char* name, int fallback) {
  const long value = GetEnvironmentNumber(name, fallback);
  return value >= 0 && value <= 1'000'000'000 ? static_cast<int>(value) : fallback;
}

// Keys stay short whatever a stranger sends: a code longer than its column
// is never found anyway, and an address is at most an IPv6 text.
std::string_view Kept(std::string_view text) { return text.substr(0, 64); }
// The prefixes keep a code and an address with the same text in separate records.
std::string CodeKey(std::string_view code) { return "c:" + std::string(Kept(code)); }
std::string AddressKey(std::string_view address) { return "a:" + std::string(Kept(address)); }

// What a log line may show of a text a stranger sent: printable ASCII, cut.
std::string Printable(std::string_view text, std::size_t length) {
  std::string shown;
  for (char c : text.substr(0, length)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' ? c : '?';
  }
  if (text.size() > length) shown += "...";
  return shown;
}

}  // namespace

void FailedSignInsSettings::OverrideFromEnvironment() {
  freeFailures = Setting("TRAMONDA_SIGN_IN_FREE_FAILURES", freeFailures);
  waitMs = Setting("TRAMONDA_SIGN_IN_WAIT_MS", waitMs);
  maxWaitMs = Setting("TRAMONDA_SIGN_IN_MAX_WAIT_MS", maxWaitMs);
  forgetMs = Setting("TRAMONDA_SIGN_IN_FORGET_MS", forgetMs);
  // At least 2, because Admit makes room for a code record and an address record together.
  maxRecords = std::max(2, Setting("TRAMONDA_SIGN_IN_RECORDS", maxRecords));
}

FailedSignIns::FailedSignIns(FailedSignInsSettings settings, std::function<Clock::time_point()> now)
    : settings_(settings), now_(std::move(now)) {}

FailedSignIns::Attempt::Attempt(FailedSignIns* record, std::string code, std::string address,
                                int waitMs)
    : record_(record), code_(std::move(code)), address_(std::move(address)), waitMs_(waitMs) {}

// Admitted but neither passed nor failed: the failure that Admit counted on both keys is given
// back under the lock.
FailedSignIns::Attempt::~Attempt() {
  if (!Admitted() || settled_) return;
  std::lock_guard lock(record_->mutex_);
  record_->GiveBack(CodeKey(code_));
  record_->GiveBack(AddressKey(address_));
}

void FailedSignIns::Attempt::Failed() {
  // Only marks the attempt settled, so the failures counted at admission stay and the destructor
  // gives nothing back.
  if (!Admitted() || settled_) return;
  settled_ = true;
  Log("sign-in failed", address_, code_);
}

void FailedSignIns::Attempt::Passed() {
  if (!Admitted() || settled_) return;
  settled_ = true;
  std::lock_guard lock(record_->mutex_);
  // The code's whole record goes, but the address loses only this attempt's failure, so earlier
  // failures from that address still count.
  record_->Clear(CodeKey(code_));
  record_->GiveBack(AddressKey(address_));
}

FailedSignIns::Attempt FailedSignIns::Admit(std::string_view code, std::string_view address) {
  int wait = 0;
  {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = now_();
    // Each of the two Find calls below may add a record, hence the room for two.
    if (records_.size() + 2 > static_cast<std::size_t>(settings_.maxRecords)) MakeRoom(now);
    Record& byCode = Find(CodeKey(code), now);
    Record& byAddress = Find(AddressKey(address), now);
    // The longer wait wins: a fresh code from an address with 4000 ms left is refused for 4000 ms.
    wait = std::max(WaitLeft(byCode, now), WaitLeft(byAddress, now));
    // The failure is counted before the password is checked, so attempts running at the same time
    // already see it. Refused attempts count nothing and leave lastCheck where it was.
    if (wait == 0) {
      for (Record* r : {&byCode, &byAddress}) {
        ++r->failures;
        r->lastCheck = now;
      }
    }
  }
  if (wait > 0) Log(fmt::format("sign-in refused, {} ms to wait", wait), address, code);
  return Attempt(this, std::string(Kept(code)), std::string(Kept(address)), wait);
}

std::size_t FailedSignIns::Records() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

FailedSignIns::Record& FailedSignIns::Find(const std::string& key, Clock::time_point now) {
  auto [it, created] = records_.try_emplace(key);
  // A new record counts its forgetting from now, not from the clock's epoch.
  if (created) it->second.forgetFrom = now;
  Forget(it->second, now);
  return it->second;
}

// Each whole period since forgetFrom removes one failure, and forgetFrom moves on by whole periods
// only, so the part of a period already spent still counts. With forgetMs 60000, 3 failures and
// 150 s passed: 2 periods, 1 failure left, forgetFrom moved 120 s. A forgetMs of zero or less
// never forgets.
void FailedSignIns::Forget(Record& r, Clock::time_point now) const {
  if (settings_.forgetMs <= 0) return;
  const milliseconds period(settings_.forgetMs);
  const auto periods = (now - r.forgetFrom) / period;
  if (periods <= 0) return;
  r.failures = static_cast<int>(std::max<decltype(periods)>(0, r.failures - periods));
  r.forgetFrom = r.failures == 0 ? now : r.forgetFrom + periods * period;
}

// With the defaults, 5 failures wait 6000 ms from the last admitted attempt, 6 wait 12000, 7 wait
// 24000, and 8 or more wait the 30000 cap. The shift stops at 20, and the remainder is rounded up
// to whole milliseconds.
int FailedSignIns::WaitLeft(Record& r, Clock::time_point now) const {
  const int beyond = r.failures - settings_.freeFailures;
  if (beyond < 0) return 0;
  const long long wait = std::min<long long>(
      settings_.maxWaitMs, static_cast<long long>(settings_.waitMs) << std::min(beyond, 20));
  const auto left = std::chrono::ceil<milliseconds>(r.lastCheck + milliseconds(wait) - now);
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Forgotten records go first; then the fewest failures, the longest quiet:
// a flood of new codes with one failure each never pushes out a code under attack.
void FailedSignIns::MakeRoom(Clock::time_point now) {
  // First every record is forgotten up to now, and those left with no failures are dropped.
  for (auto it = records_.begin(); it != records_.end();) {
    Forget(it->second, now);
    it = it->second.failures == 0 ? records_.erase(it) : std::next(it);
  }
  // Then the record with the fewest failures goes, the longest quiet among equals, until two
  // places are free.
  while (records_.size() + 2 > static_cast<std::size_t>(settings_.maxRecords)) {
    auto least =
        std::min_element(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
          return a.second.failures != b.second.failures ? a.second.failures < b.second.failures
                                                        : a.second.lastCheck < b.second.lastCheck;
        });
    records_.erase(least);
  }
}

void FailedSignIns::GiveBack(const std::string& key) {
  auto it = records_.find(key);
  // Never below zero; a key already evicted is ignored.
  if (it != records_.end() && it->second.failures > 0) --it->second.failures;
}

void FailedSignIns::Clear(const std::string& key) { records_.erase(key); }

void FailedSignIns::Log(std::string_view what, std::string_view address, std::string_view code) {
  // Stamped with local wall-clock time; the address is cut to 64 characters and the code to 16.
  const std::time_t now = std::time(nullptr);
  std::fprintf(stderr, "%s\n",
               fmt::format("{:%Y-%m-%d %H:%M:%S} {}: address {}, waiter code \"{}\"",
                           fmt::localtime(now), what, Printable(address, 64), Printable(code, 16))
                   .c_str());
}

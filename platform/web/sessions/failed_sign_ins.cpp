#include "platform/web/sessions/failed_sign_ins.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/rtl/environment.h"
#include "platform/web/http/address_share.h"

namespace {

using std::chrono::milliseconds;

// Keys stay short whatever a stranger sends: a code longer than its column
// is never found anyway, and an address is at most an IPv6 text.
std::string_view Kept(std::string_view text) { return text.substr(0, 64); }
// The database compares texts with trailing blanks as one: so does the record.
std::string CodeKey(std::string_view code) {
  const std::size_t end = code.find_last_not_of(' ');
  return "c:" + std::string(Kept(code.substr(0, end == std::string_view::npos ? 0 : end + 1)));
}
std::string AddressKey(std::string_view address) { return "a:" + AddressShare(Kept(address)); }
std::string DeviceKey(std::string_view nonce) { return "d:" + std::string(Kept(nonce)); }

// At the cap, addresses give way before codes and devices (which strangers
// cannot make up), and in each those with no wait before those waiting.
int Rank(const std::string& key, int failures, int freeFailures) {
  return (key.starts_with("a:") ? 0 : 2) + (failures >= freeFailures ? 1 : 0);
}

// Room made at once when the cap is reached, so a flood does not sort at every attempt.
constexpr std::size_t kRoom = 3;  // the most keys one attempt adds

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
  freeFailures = GetEnvironmentLimit("TRAMONDA_SIGN_IN_FREE_FAILURES", freeFailures);
  waitMs = GetEnvironmentLimit("TRAMONDA_SIGN_IN_WAIT_MS", waitMs);
  maxWaitMs = GetEnvironmentLimit("TRAMONDA_SIGN_IN_MAX_WAIT_MS", maxWaitMs);
  forgetMs = GetEnvironmentLimit("TRAMONDA_SIGN_IN_FORGET_MS", forgetMs);
  maxRecords = std::max(2, GetEnvironmentLimit("TRAMONDA_SIGN_IN_RECORDS", maxRecords));
  turnMs = GetEnvironmentLimit("TRAMONDA_SIGN_IN_TURN_MS", turnMs);
  deviceSecret = GetEnvironmentVariable("TRAMONDA_SIGN_IN_DEVICE_SECRET", deviceSecret);
}

FailedSignIns::FailedSignIns(FailedSignInsSettings settings, std::function<Clock::time_point()> now)
    : settings_(settings), now_(std::move(now)), devices_(settings_.deviceSecret) {}

FailedSignIns::Attempt::Attempt(FailedSignIns* record, std::string code, std::string address,
                                std::string slot, int waitMs)
    : record_(record),
      code_(std::move(code)),
      address_(std::move(address)),
      slot_(std::move(slot)),
      waitMs_(waitMs) {}

FailedSignIns::Attempt::Attempt(Attempt&& other) noexcept
    : record_(other.record_),
      code_(std::move(other.code_)),
      address_(std::move(other.address_)),
      slot_(std::move(other.slot_)),
      waitMs_(other.waitMs_),
      settled_(std::exchange(other.settled_, true)) {}

FailedSignIns::Attempt::~Attempt() { Settle(false, false); }

void FailedSignIns::Attempt::Failed() {
  if (Admitted() && !settled_) Log("sign-in failed", address_, code_);
  Settle(true, true);
}

void FailedSignIns::Attempt::UnknownCode() {
  if (Admitted() && !settled_) Log("sign-in failed", address_, code_);
  Settle(true, false);
}

void FailedSignIns::Attempt::Passed() {
  if (!Admitted() || settled_) return;
  {
    std::lock_guard lock(record_->mutex_);
    auto it = record_->records_.find(slot_);
    if (it != record_->records_.end()) it->second.failures = 0;
  }
  Settle(false, false);
}

// The attempt's places are given back, its failure counted; those waiting
// for their turn look again.
void FailedSignIns::Attempt::Settle(bool failed, bool slotCounts) {
  if (!Admitted() || settled_) return;
  settled_ = true;
  {
    std::lock_guard lock(record_->mutex_);
    for (const std::string& key : {AddressKey(address_), slot_}) {
      auto it = record_->records_.find(key);
      if (it == record_->records_.end()) continue;
      Record& r = it->second;
      if (r.pending > 0) --r.pending;
      if (failed && (slotCounts || key != slot_)) ++r.failures;
      record_->DropIfEmpty(key);
    }
  }
  record_->verdicts_.notify_all();
}

FailedSignIns::Attempt FailedSignIns::Admit(std::string_view code, std::string_view address,
                                            std::string_view trustedDevice) {
  const std::string codeKey = CodeKey(code), addressKey = AddressKey(address);
  const std::string deviceKey = trustedDevice.empty() ? std::string() : DeviceKey(trustedDevice);
  std::string slot = codeKey;
  int wait = 0;
  {
    std::unique_lock lock(mutex_);
    // Verdicts come in real time, whatever clock the record counts waits by.
    const auto giveUp = std::chrono::steady_clock::now() + milliseconds(settings_.turnMs);
    bool lastLook = false;
    for (;;) {
      const Clock::time_point now = now_();
      if (records_.size() + kRoom > static_cast<std::size_t>(settings_.maxRecords)) MakeRoom(now);
      // A device whose own budget is spent is like any other phone.
      slot = !deviceKey.empty() && Find(deviceKey, now).failures < settings_.freeFailures
                 ? deviceKey
                 : codeKey;
      Record& bySlot = Find(slot, now);
      Record& byAddress = Find(addressKey, now);
      int slotWait = 0, addressWait = 0;
      const Turn slotTurn = TurnOf(bySlot, now, slotWait);
      const Turn addressTurn = TurnOf(byAddress, now, addressWait);
      if (slotTurn == Turn::kRefused || addressTurn == Turn::kRefused) {
        wait = std::max(slotWait, addressWait);
        break;
      }
      if (slotTurn == Turn::kNow && addressTurn == Turn::kNow) {
        for (Record* r : {&bySlot, &byAddress}) {
          ++r->pending;
          r->lastCheck = now;
        }
        break;
      }
      // Beyond the free ones: the verdicts before it decide, as one after another.
      if (lastLook) {
        wait = 1000;
        break;
      }
      lastLook = verdicts_.wait_until(lock, giveUp) == std::cv_status::timeout;
    }
    if (wait > 0)
      for (const std::string* key : {&codeKey, &addressKey, &deviceKey}) DropIfEmpty(*key);
  }
  if (wait > 0) Log(fmt::format("sign-in refused, {} ms to wait", wait), address, code);
  return Attempt(this, std::string(Kept(code)), std::string(Kept(address)), slot, wait);
}

bool FailedSignIns::AddressWaits(std::string_view address) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(AddressKey(address));
  if (it == records_.end()) return false;
  const Clock::time_point now = now_();
  Forget(it->second, now);
  return WaitLeft(it->second, now) > 0;
}

void FailedSignIns::ForgedDevice(std::string_view code, std::string_view address) {
  {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = now_();
    Record& r = Find(AddressKey(address), now);
    ++r.failures;
    r.lastCheck = now;
  }
  Log("sign-in with a device token that does not hold", address, code);
}

std::size_t FailedSignIns::Records() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

FailedSignIns::Record& FailedSignIns::Find(const std::string& key, Clock::time_point now) {
  auto [it, created] = records_.try_emplace(key);
  if (created) it->second.forgetFrom = now;
  it->second.lastSeen = now;
  Forget(it->second, now);
  return it->second;
}

void FailedSignIns::Forget(Record& r, Clock::time_point now) const {
  if (settings_.forgetMs <= 0) return;
  const milliseconds period(settings_.forgetMs);
  const auto periods = (now - r.forgetFrom) / period;
  if (periods <= 0) return;
  r.failures = static_cast<int>(std::max<decltype(periods)>(0, r.failures - periods));
  r.forgetFrom = r.failures == 0 ? now : r.forgetFrom + periods * period;
}

int FailedSignIns::WaitLeft(const Record& r, Clock::time_point now) const {
  const int beyond = r.failures - settings_.freeFailures;
  if (beyond < 0) return 0;
  const long long wait = std::min<long long>(
      settings_.maxWaitMs, static_cast<long long>(settings_.waitMs) << std::min(beyond, 20));
  const auto left = std::chrono::ceil<milliseconds>(r.lastCheck + milliseconds(wait) - now);
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Admitted now only when it would be even if every attempt under way failed;
// refused when its wait is not over; otherwise its turn comes with their verdicts.
FailedSignIns::Turn FailedSignIns::TurnOf(const Record& r, Clock::time_point now,
                                          int& waitMs) const {
  if (r.failures >= settings_.freeFailures) {
    waitMs = WaitLeft(r, now);
    if (waitMs > 0) return Turn::kRefused;
    return r.pending > 0 ? Turn::kWait : Turn::kNow;
  }
  return r.failures + r.pending < settings_.freeFailures ? Turn::kNow : Turn::kWait;
}

// Forgotten records go first; then by rank, the longest unseen first. An
// entry with attempts under way stays: memory is the cap plus those attempts.
void FailedSignIns::MakeRoom(Clock::time_point now) {
  for (auto it = records_.begin(); it != records_.end();) {
    Forget(it->second, now);
    it = it->second.failures == 0 && it->second.pending == 0 ? records_.erase(it) : std::next(it);
  }
  const auto cap = static_cast<std::size_t>(settings_.maxRecords);
  if (records_.size() + kRoom <= cap) return;
  const std::size_t slack = cap / 16, target = cap > kRoom + slack ? cap - kRoom - slack : 0;
  std::vector<decltype(records_)::iterator> candidates;
  for (auto it = records_.begin(); it != records_.end(); ++it)
    if (it->second.pending == 0) candidates.push_back(it);
  const std::size_t drop = std::min(candidates.size(), records_.size() - target);
  const auto before = [this](const auto& a, const auto& b) {
    const int ra = Rank(a->first, a->second.failures, settings_.freeFailures);
    const int rb = Rank(b->first, b->second.failures, settings_.freeFailures);
    return ra != rb ? ra < rb : a->second.lastSeen < b->second.lastSeen;
  };
  std::nth_element(candidates.begin(), candidates.begin() + drop, candidates.end(), before);
  for (std::size_t i = 0; i < drop; ++i) records_.erase(candidates[i]);
}

void FailedSignIns::DropIfEmpty(const std::string& key) {
  auto it = records_.find(key);
  if (it != records_.end() && it->second.failures == 0 && it->second.pending == 0)
    records_.erase(it);
}

void FailedSignIns::Log(std::string_view what, std::string_view address, std::string_view code) {
  const std::time_t now = std::time(nullptr);
  std::fprintf(stderr, "%s\n",
               fmt::format("{:%Y-%m-%d %H:%M:%S} {}: address {}, waiter code \"{}\"",
                           fmt::localtime(now), what, Printable(address, 64), Printable(code, 16))
                   .c_str());
}

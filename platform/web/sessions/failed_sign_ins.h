#pragma once
// The failed sign-ins of the whole server, by waiter code and by client
// address (its share: an IPv6 client by its /64): a few are free, then each
// code or address waits a growing time between checked passwords; failures
// are forgotten one by one as time goes. A wait is a refusal; only attempts
// beyond the free ones wait, briefly, for the verdicts of those under way, so
// a burst checks no more passwords than one guess after another would.
// A phone holding a device token of the code is checked despite the code's
// wait, under a failure budget of its own. Strangers cannot wash an entry
// out: a failure against a code that does not exist counts for the address
// only, and at the cap the entries with no wait go first, the oldest first.
// Thread-safe; one per application.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/web/sessions/trusted_devices.h"

struct FailedSignInsSettings {
  int freeFailures = 5;      // failures of one code, address or device before it waits
  int waitMs = 6000;         // the wait after the free ones; doubled by each further failure
  int maxWaitMs = 30000;     // ... up to this
  int forgetMs = 60000;      // one failure is forgotten per this much time
  int maxRecords = 10000;    // codes, addresses and devices remembered at once
  int turnMs = 10000;        // the longest an attempt waits for the verdicts before it
  std::string deviceSecret;  // one of the keys of the device tokens

  // TRAMONDA_SIGN_IN_FREE_FAILURES, TRAMONDA_SIGN_IN_WAIT_MS,
  // TRAMONDA_SIGN_IN_MAX_WAIT_MS, TRAMONDA_SIGN_IN_FORGET_MS,
  // TRAMONDA_SIGN_IN_RECORDS, TRAMONDA_SIGN_IN_TURN_MS,
  // TRAMONDA_SIGN_IN_DEVICE_SECRET.
  void OverrideFromEnvironment();
};

class FailedSignIns {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FailedSignIns(FailedSignInsSettings settings,
                         std::function<Clock::time_point()> now = Clock::now);
  FailedSignIns(const FailedSignIns&) = delete;
  FailedSignIns& operator=(const FailedSignIns&) = delete;

  // One sign-in. Admitted, it holds a place of its code (or device) and
  // address until its verdict; one that ends with no verdict checked
  // nothing and is given back (the database was not reached).
  class Attempt {
   public:
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    Attempt(Attempt&& other) noexcept;  // the verdict is the new one's to give
    ~Attempt();

    bool Admitted() const { return waitMs_ == 0; }
    int WaitMs() const { return waitMs_; }  // how long the refused attempt has to wait
    // The password was wrong for a code that exists; logged.
    void Failed();
    // No such code: a failure of the address only; logged.
    void UnknownCode();
    // The password was right: the code's failures are forgotten (a device's
    // own, when it came through its token, so strangers gain nothing by it).
    void Passed();

   private:
    friend class FailedSignIns;
    Attempt(FailedSignIns* record, std::string code, std::string address, std::string slot,
            int waitMs);
    void Settle(bool failed, bool codeCounts);
    FailedSignIns* record_;
    std::string code_, address_;
    std::string slot_;  // the code's key, or the device's
    int waitMs_;
    bool settled_ = false;
  };

  // code: as the lookup compares it. trustedDevice: the nonce of a device
  // token that holds for this code (empty: none); it takes the code's place
  // while its own budget lasts.
  Attempt Admit(std::string_view code, std::string_view address,
                std::string_view trustedDevice = {});
  // The address waits: nothing it sends is checked, tokens neither.
  bool AddressWaits(std::string_view address);
  // A device token that did not hold (forged, another code's, an old
  // password's): a failure of the address; logged.
  void ForgedDevice(std::string_view code, std::string_view address);

  const DeviceTokens& Devices() const { return devices_; }
  std::size_t Records() const;  // for tests of the bound

 private:
  struct Record {
    int failures = 0;
    int pending = 0;               // admitted, no verdict yet
    Clock::time_point lastCheck;   // the last admitted attempt
    Clock::time_point forgetFrom;  // where forgetting counts from
    Clock::time_point lastSeen;    // the bound's age
  };
  enum class Turn { kNow, kWait, kRefused };

  Record& Find(const std::string& key, Clock::time_point now);  // mutex held
  void Forget(Record& r, Clock::time_point now) const;
  int WaitLeft(const Record& r, Clock::time_point now) const;
  Turn TurnOf(const Record& r, Clock::time_point now, int& waitMs) const;
  void MakeRoom(Clock::time_point now);
  void DropIfEmpty(const std::string& key);
  static void Log(std::string_view what, std::string_view address, std::string_view code);

  const FailedSignInsSettings settings_;
  const std::function<Clock::time_point()> now_;
  const DeviceTokens devices_;
  mutable std::mutex mutex_;
  std::condition_variable verdicts_;  // a place was given back
  std::unordered_map<std::string, Record> records_;
};

#pragma once
// The failed sign-ins of the whole server, by waiter code and by client
// address: a few are free, then each code or address waits a growing time
// between checked passwords; failures are forgotten one by one as time goes.
// A wait is a refusal, never a sleep. Bounded in memory: at the cap the
// records that matter least give way. Thread-safe; one per application.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct FailedSignInsSettings {
  int freeFailures = 5;    // failures of one code or address before it waits
  int waitMs = 6000;       // the wait after the free ones; doubled by each further failure
  int maxWaitMs = 30000;   // ... up to this
  int forgetMs = 60000;    // one failure is forgotten per this much time
  int maxRecords = 10000;  // codes and addresses remembered at once

  // TRAMONDA_SIGN_IN_FREE_FAILURES, TRAMONDA_SIGN_IN_WAIT_MS,
  // TRAMONDA_SIGN_IN_MAX_WAIT_MS, TRAMONDA_SIGN_IN_FORGET_MS,
  // TRAMONDA_SIGN_IN_RECORDS.
  void OverrideFromEnvironment();
};

class FailedSignIns {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FailedSignIns(FailedSignInsSettings settings,
                         std::function<Clock::time_point()> now = Clock::now);
  FailedSignIns(const FailedSignIns&) = delete;
  FailedSignIns& operator=(const FailedSignIns&) = delete;

  // One sign-in. Admitted, it counts as a failure of its code and address
  // until Passed(); one that ends with neither verdict checked nothing and
  // is given back (the database was not reached).
  class Attempt {
   public:
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    ~Attempt();

    bool Admitted() const { return waitMs_ == 0; }
    int WaitMs() const { return waitMs_; }  // how long the refused attempt has to wait
    // The password was wrong (or the code or store unknown); logged.
    void Failed();
    // The password was right: the code's failures are forgotten.
    void Passed();

   private:
    friend class FailedSignIns;
    Attempt(FailedSignIns* record, std::string code, std::string address, int waitMs);
    FailedSignIns* record_;
    std::string code_, address_;
    int waitMs_;
    bool settled_ = false;
  };

  Attempt Admit(std::string_view code, std::string_view address);

  std::size_t Records() const;  // for tests of the bound

 private:
  struct Record {
    int failures = 0;
    Clock::time_point lastCheck;   // the last admitted attempt
    Clock::time_point forgetFrom;  // where forgetting counts from
  };

  Record& Find(const std::string& key, Clock::time_point now);  // mutex held
  void Forget(Record& r, Clock::time_point now) const;
  int WaitLeft(Record& r, Clock::time_point now) const;
  void MakeRoom(Clock::time_point now);
  void GiveBack(const std::string& key);
  void Clear(const std::string& key);
  static void Log(std::string_view what, std::string_view address, std::string_view code);

  const FailedSignInsSettings settings_;
  const std::function<Clock::time_point()> now_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Record> records_;
};

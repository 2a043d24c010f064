// The record of failed sign-ins on a clock of the test's own: how many
// passwords a stranger gets checked, and what a waiter's typos cost.
#include "platform/web/failed_sign_ins.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

class FailedSignInsTest : public ::testing::Test {
 protected:
  FailedSignIns& Record(FailedSignInsSettings settings = {}) {
    record_.emplace(settings, [this] { return now_; });
    return *record_;
  }
  // One sign-in with a wrong password; true when its password was checked.
  bool Fail(const std::string& code, const std::string& address) {
    FailedSignIns::Attempt attempt = record_->Admit(code, address);
    attempt.Failed();
    return attempt.Admitted();
  }
  bool Pass(const std::string& code, const std::string& address) {
    FailedSignIns::Attempt attempt = record_->Admit(code, address);
    attempt.Passed();
    return attempt.Admitted();
  }
  void Wait(FailedSignIns::Clock::duration d) { now_ += d; }

  FailedSignIns::Clock::time_point now_{};
  std::optional<FailedSignIns> record_;
};

TEST_F(FailedSignInsTest, FiveFreeFailuresThenAWaitThatGrowsUpToItsCap) {
  FailedSignInsSettings settings;
  settings.forgetMs = 3600000;  // nothing forgotten meanwhile
  Record(settings);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail("001", "10.0.0.7")) << i;
  FailedSignIns::Attempt refused = record_->Admit("001", "10.0.0.7");
  EXPECT_FALSE(refused.Admitted());
  EXPECT_EQ(refused.WaitMs(), 6000);
  EXPECT_FALSE(Fail("001", "10.0.0.8")) << "another address waits for the same code";
  const int waits[] = {6000, 12000, 24000, 30000, 30000};
  for (int wait : waits) {
    Wait(milliseconds(wait - 1));
    EXPECT_FALSE(Fail("001", "10.0.0.9")) << wait;
    Wait(milliseconds(1));
    EXPECT_TRUE(Fail("001", "10.0.0.9")) << wait;
  }
}

// A stranger taps as fast as it likes, each time from the next of its addresses.
TEST_F(FailedSignInsTest, ManyAddressesGetAboutTenPasswordsAMinuteForOneCode) {
  testing::internal::CaptureStderr();  // a line for each of them
  for (int addresses : {1, 16, 1000}) {
    Record();
    int checked = 0;
    for (int tap = 0; tap < 60 * 60 * 10; ++tap) {  // an hour, ten taps a second
      checked += Fail("001", "10.1." + std::to_string(tap % addresses)) ? 1 : 0;
      Wait(milliseconds(100));
    }
    EXPECT_LE(checked, 5 + 60 * 10) << addresses;
    EXPECT_GE(checked, 5 + 60) << addresses << ": the wait stays within its cap";
    EXPECT_LE(checked, 5 + 3 + 60 * 2) << addresses << ": two a minute at the cap's wait";
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(FailedSignInsTest, AWaitersTyposCostNothingAndTheRightPasswordForgetsThem) {
  Record();
  EXPECT_TRUE(Fail("002", "10.0.0.7"));
  EXPECT_TRUE(Fail("002", "10.0.0.7"));
  EXPECT_TRUE(Pass("002", "10.0.0.7"));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail("002", "10.0.0.8")) << "forgotten: " << i;
}

TEST_F(FailedSignInsTest, OnceTheAttackStopsTheWaiterIsInWithinTheCapAndFailuresFade) {
  Record();
  testing::internal::CaptureStderr();
  for (int tap = 0; tap < 600; ++tap) {  // ten minutes of guessing
    Fail("001", "10.1." + std::to_string(tap));
    Wait(seconds(1));
  }
  Wait(milliseconds(30000));
  EXPECT_TRUE(Pass("001", "10.0.0.7"));

  for (int tap = 0; tap < 600; ++tap) {
    Fail("003", "10.2." + std::to_string(tap));
    Wait(seconds(1));
  }
  Wait(minutes(60));  // one failure forgotten a minute: all of them by now
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail("003", "10.0.0.7")) << i;
  testing::internal::GetCapturedStderr();
}

TEST_F(FailedSignInsTest, OneAddressWaitsWhateverCodesItTries) {
  Record();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail(std::to_string(100 + i), "10.0.0.66"));
  EXPECT_FALSE(Fail("200", "10.0.0.66"));
  EXPECT_TRUE(Fail("200", "10.0.0.67"));
}

TEST_F(FailedSignInsTest, AnAttemptThatCheckedNothingIsGivenBack) {
  Record();
  for (int i = 0; i < 10; ++i) {
    FailedSignIns::Attempt attempt = record_->Admit("001", "10.0.0.7");
    EXPECT_TRUE(attempt.Admitted()) << i;  // no verdict: the database was not reached
  }
}

TEST_F(FailedSignInsTest, EndlessNewCodesAndAddressesStayBoundedAndKeepTheAttackedCode) {
  FailedSignInsSettings settings;
  settings.maxRecords = 100;
  Record(settings);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 6; ++i) Fail("001", "10.0.0." + std::to_string(i));
  for (int i = 0; i < 20000; ++i) {
    Fail(std::to_string(i) + std::string(5000, 'X'), "10.9." + std::to_string(i));
    EXPECT_LE(record_->Records(), 100u);
  }
  EXPECT_FALSE(Fail("001", "10.0.0.99")) << "the attacked code still waits";
  testing::internal::GetCapturedStderr();
}

TEST_F(FailedSignInsTest, EachFailureIsLoggedWithAddressAndACutPrintableCode) {
  Record();
  testing::internal::CaptureStderr();
  Fail("0\x1b\"1", "10.0.0.7");
  Fail(std::string(100, 'A'), "10.0.0.7");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("sign-in failed: address 10.0.0.7, waiter code \"0??1\"\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("waiter code \"" + std::string(16, 'A') + "...\"\n"), std::string::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST(FailedSignInsSettings, ComeFromTheEnvironmentWithSoundDefaults) {
  FailedSignInsSettings settings;
  EXPECT_EQ(settings.freeFailures, 5);
  EXPECT_EQ(settings.waitMs, 6000);
  EXPECT_EQ(settings.maxWaitMs, 30000);
  EXPECT_EQ(settings.forgetMs, 60000);
  EXPECT_EQ(settings.maxRecords, 10000);
  const std::pair<const char*, const char*> variables[] = {
      {"TRAMONDA_SIGN_IN_FREE_FAILURES", "3"}, {"TRAMONDA_SIGN_IN_WAIT_MS", "100"},
      {"TRAMONDA_SIGN_IN_MAX_WAIT_MS", "400"}, {"TRAMONDA_SIGN_IN_FORGET_MS", "1000"},
      {"TRAMONDA_SIGN_IN_RECORDS", "-5"},  // not a sound figure: the default stays
  };
  for (const auto& [name, value] : variables) setenv(name, value, 1);
  settings.OverrideFromEnvironment();
  for (const auto& [name, value] : variables) unsetenv(name);
  EXPECT_EQ(settings.freeFailures, 3);
  EXPECT_EQ(settings.waitMs, 100);
  EXPECT_EQ(settings.maxWaitMs, 400);
  EXPECT_EQ(settings.forgetMs, 1000);
  EXPECT_EQ(settings.maxRecords, 10000);
}

}  // namespace

// The record of failed sign-ins on a clock of the test's own: how many
// passwords a stranger gets checked, and what a waiter's typos cost.
#include "platform/web/sessions/failed_sign_ins.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// A fixture that keeps the record in an optional, so that each test, or each round of a loop, can
// build a fresh one with its own settings. The record reads the time only through the lambda that
// returns now_, so nothing but Wait moves its clock, and every wait asserted below is exact.
class FailedSignInsTest : public ::testing::Test {
 protected:
  // Emplacing replaces any earlier record and drops its state, which is how each pass of the loop
  // at the address counts starts clean. It must run before Fail, Pass or record_-> are used, since
  // they dereference the optional unchecked.
  FailedSignIns& Record(FailedSignInsSettings settings = {}) {
    record_.emplace(settings, [this] { return now_; });
    return *record_;
  }
  // One sign-in with a wrong password (for a code that exists, or one made
  // up); true when its password was checked.
  bool Fail(const std::string& code, const std::string& address, bool codeExists = true,
            const std::string& device = {}) {
    // Each attempt gets exactly one verdict, and it gets it even when it was refused: Failed for a
    // code that exists, UnknownCode for a made-up one.
    FailedSignIns::Attempt attempt = record_->Admit(code, address, device);
    codeExists ? attempt.Failed() : attempt.UnknownCode();
    return attempt.Admitted();
  }
  bool Pass(const std::string& code, const std::string& address, const std::string& device = {}) {
    FailedSignIns::Attempt attempt = record_->Admit(code, address, device);
    attempt.Passed();
    return attempt.Admitted();
  }
  // Moves only the test's clock; no real time passes, so an hour of taps runs at once.
  void Wait(FailedSignIns::Clock::duration d) { now_ += d; }

  FailedSignIns::Clock::time_point now_{};
  std::optional<FailedSignIns> record_;
};

// With forgetMs at an hour, no failure fades during the test, so the waits below come only from
// the count of failures.
TEST_F(FailedSignInsTest, FiveFreeFailuresThenAWaitThatGrowsUpToItsCap) {
  FailedSignInsSettings settings;
  settings.forgetMs = 3600000;  // nothing forgotten meanwhile
  Record(settings);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail("001", "10.0.0.7")) << i;
  FailedSignIns::Attempt refused = record_->Admit("001", "10.0.0.7");
  EXPECT_FALSE(refused.Admitted());
  // The first wait is settings.waitMs.
  EXPECT_EQ(refused.WaitMs(), 6000);
  // The refusal follows the code and not the address, so a second address is held back too.
  EXPECT_FALSE(Fail("001", "10.0.0.8")) << "another address waits for the same code";
  // Each admitted failure beyond the free ones doubles the wait: 6000, 12000, 24000, and then
  // 48000 is cut to maxWaitMs, 30000.
  const int waits[] = {6000, 12000, 24000, 30000, 30000};
  for (int wait : waits) {
    // One millisecond short of the wait is refused and the full wait is admitted. Refused tries,
    // such as those at 70 and here, must not restart the wait, or the second check would fail.
    Wait(milliseconds(wait - 1));
    EXPECT_FALSE(Fail("001", "10.0.0.9")) << wait;
    Wait(milliseconds(1));
    EXPECT_TRUE(Fail("001", "10.0.0.9")) << wait;
  }
}

// A stranger taps as fast as it likes, each time from the next of its addresses.
TEST_F(FailedSignInsTest, ManyAddressesGetAboutTenPasswordsAMinuteForOneCode) {
  // This swallows the log line written for each failure so the test output stays short; the text
  // taken at 94 is dropped.
  testing::internal::CaptureStderr();  // a line for each of them
  for (int addresses : {1, 16, 1000}) {
    Record();
    int checked = 0;
    // 36000 taps at 100 ms apart on the test's clock, spread over 1, 16 or 1000 addresses in turn.
    for (int tap = 0; tap < 60 * 60 * 10; ++tap) {  // an hour, ten taps a second
      checked += Fail("001", "10.1." + std::to_string(tap % addresses)) ? 1 : 0;
      Wait(milliseconds(100));
    }
    // Ten a minute is one check each 6 s, the first wait, for 60 minutes, plus the five free
    // failures.
    EXPECT_LE(checked, 5 + 60 * 10) << addresses;
    // If the wait kept growing past its cap, fewer than one check a minute would get through.
    EXPECT_GE(checked, 5 + 60) << addresses << ": the wait stays within its cap";
    // Two a minute at the 30 s cap for 60 minutes makes 120, plus five free and the three checks
    // at the 6, 12 and 24 s waits before the cap is reached.
    EXPECT_LE(checked, 5 + 3 + 60 * 2) << addresses << ": two a minute at the cap's wait";
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(FailedSignInsTest, AWaitersTyposCostNothingAndTheRightPasswordForgetsThem) {
  Record();
  EXPECT_TRUE(Fail("002", "10.0.0.7"));
  EXPECT_TRUE(Fail("002", "10.0.0.7"));
  // Two failures are below the five free, so the waiter's right password is still checked.
  EXPECT_TRUE(Pass("002", "10.0.0.7"));
  // These are five fresh free failures from another address, so the pass cleared the code's count.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail("002", "10.0.0.8")) << "forgotten: " << i;
}

TEST_F(FailedSignInsTest, OnceTheAttackStopsTheWaiterIsInWithinTheCapAndFailuresFade) {
  Record();
  testing::internal::CaptureStderr();
  for (int tap = 0; tap < 600; ++tap) {  // ten minutes of guessing
    // Each tap comes from a new address, so only the code's own limit holds these back.
    Fail("001", "10.1." + std::to_string(tap));
    Wait(seconds(1));
  }
  Wait(milliseconds(30000));
  // The cap, 30 s of quiet, is enough for the right password to be checked again.
  EXPECT_TRUE(Pass("001", "10.0.0.7"));

  for (int tap = 0; tap < 600; ++tap) {
    // Only the admitted taps can add failures here. Were all 600 counted, at one forgotten a
    // minute they could not fade within the hour waited at 119.
    Fail("003", "10.2." + std::to_string(tap));
    Wait(seconds(1));
  }
  Wait(minutes(60));  // one failure forgotten a minute: all of them by now
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail("003", "10.0.0.7")) << i;
  testing::internal::GetCapturedStderr();
}

TEST_F(FailedSignInsTest, OneAddressWaitsWhateverCodesItTries) {
  Record();
  // Five different codes from one address use up that address's free failures.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail(std::to_string(100 + i), "10.0.0.66"));
  // A new code does not help the address, while another address is still admitted for the same
  // code.
  EXPECT_FALSE(Fail("200", "10.0.0.66"));
  EXPECT_TRUE(Fail("200", "10.0.0.67"));
}

TEST_F(FailedSignInsTest, AnAttemptThatCheckedNothingIsGivenBack) {
  Record();
  for (int i = 0; i < 10; ++i) {
    // Each attempt is destroyed at the end of its pass without a verdict. Were it counted as
    // failed or left under way, the sixth would be refused or held.
    FailedSignIns::Attempt attempt = record_->Admit("001", "10.0.0.7");
    EXPECT_TRUE(attempt.Admitted()) << i;  // no verdict: the database was not reached
  }
}

TEST_F(FailedSignInsTest, EndlessNewCodesAndAddressesStayBoundedAndKeepTheAttackedCode) {
  FailedSignInsSettings settings;
  settings.maxRecords = 100;
  Record(settings);
  testing::internal::CaptureStderr();
  // Five free failures put 001 into waiting; the sixth is refused.
  for (int i = 0; i < 6; ++i) Fail("001", "10.0.0." + std::to_string(i));
  for (int i = 0; i < 20000; ++i) {
    // Each pass brings both a new code, thousands of characters long, and a new address, yet the
    // count checked at 147 never rises above 100.
    Fail(std::to_string(i) + std::string(5000, 'X'), "10.9." + std::to_string(i));
    EXPECT_LE(record_->Records(), 100u);
  }
  EXPECT_FALSE(Fail("001", "10.0.0.99")) << "the attacked code still waits";
  testing::internal::GetCapturedStderr();
}

// Strangers with thousands of addresses try made-up codes to push the
// entries that hold them back out of the record.
TEST_F(FailedSignInsTest, AFloodOfMadeUpCodesFromThousandsOfAddressesWashesNothingOut) {
  Record();
  testing::internal::CaptureStderr();
  // Here, as at 159, five free failures plus a sixth put a code, and then an address, into
  // waiting.
  for (int i = 0; i < 6; ++i) Fail("001", "10.0.0." + std::to_string(i));  // a code under attack
  for (int i = 0; i < 6; ++i) Fail("9" + std::to_string(i), "10.0.1.1", false);  // an address
  int flood = 0;
  const auto flooded = [&](int addresses) {
    // Each flood address gives three failures with distinct made-up codes, below the five free, so
    // none of them waits itself.
    for (int i = 0; i < addresses; ++i, ++flood)
      for (int failure = 0; failure < 3; ++failure)
        Fail(std::to_string(flood) + "-" + std::to_string(failure),
             "10." + std::to_string(100 + flood / 65536) + "." + std::to_string(flood / 256 % 256) +
                 "." + std::to_string(flood % 256),
             false);
    // The default maxRecords is 10000; 12000 addresses with three codes each offer far more keys
    // than that.
    return record_->Records() <= 10000u;
  };
  EXPECT_TRUE(flooded(12000)) << "memory stays bounded";
  EXPECT_FALSE(Fail("001", "10.0.2.1")) << "the attacked code still waits";
  EXPECT_FALSE(Fail("90", "10.0.1.1", false)) << "the waiting address still waits";

  // Then one address guesses waiter 002's password, ten taps a second for ten
  // minutes, the flood going on beside it.
  int checked = 0;
  bool found = false;
  for (int tap = 0; tap < 6000 && !found; ++tap) {
    // The right password is tried only after 456 checked failures, far above the bound of 105 at
    // 186, so found stays false whenever the limit holds.
    if (checked == 456)
      found = Pass("002", "10.0.3.1");  // the right one, were it reached
    else
      checked += Fail("002", "10.0.3.1") ? 1 : 0;
    // One new flood address per tap keeps pressing on the record while the guessing goes on.
    EXPECT_TRUE(flooded(1));
    Wait(milliseconds(100));
  }
  EXPECT_LE(checked, 5 + 10 * 10) << "about ten a minute at most";
  EXPECT_FALSE(found);
  testing::internal::GetCapturedStderr();
}

TEST_F(FailedSignInsTest, AnIpv6ClientCountsByItsSlashSixtyFourAndACodeAsTheDatabaseComparesIt) {
  Record();
  testing::internal::CaptureStderr();
  for (int i = 1; i <= 5; ++i)
    EXPECT_TRUE(Fail("X" + std::to_string(i), "2001:db8:1:2::" + std::to_string(i), false));
  EXPECT_FALSE(Fail("Y", "2001:db8:1:2:ffff:1:2:3", false)) << "the same /64";
  EXPECT_TRUE(Fail("Y", "2001:db8:1:3::1", false)) << "the next /64";

  // "7", "7 " and "7  " are one code to the database: one set of free failures.
  const char* sevens[] = {"7", "7 ", "7  ", "7", "7 "};
  // Each of these comes from a new address, so only the shared count for the code can refuse the
  // Pass at 202.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail(sevens[i], "10.0.4." + std::to_string(i))) << i;
  EXPECT_FALSE(Pass("7  ", "10.0.4.9")) << "not even the right password is checked";
  EXPECT_TRUE(Pass(" 7", "10.0.4.9")) << "a leading blank makes another code";
  testing::internal::GetCapturedStderr();
}

// A burst checks no more passwords than one guess after another would, and
// never refuses an attempt only because others are under way.
TEST_F(FailedSignInsTest, AttemptsBeyondTheFreeOnesWaitForTheVerdictsBeforeThem) {
  Record();
  testing::internal::CaptureStderr();
  // Starts Admit on its own thread, since Admit may block, and passes the attempt if it is
  // admitted, which clears the count for the next round.
  const auto admitLater = [this](std::string code, std::string address) {
    return std::async(std::launch::async, [this, code, address] {
      FailedSignIns::Attempt attempt = record_->Admit(code, address);
      const bool admitted = attempt.Admitted();
      if (admitted) attempt.Passed();
      return admitted;
    });
  };
  const auto stillWaiting = [](std::future<bool>& f) {
    // A future still unresolved after 50 ms means Admit is blocked. The default turnMs of 10000
    // leaves plenty of margin.
    return f.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
  };
  const struct {
    const char* name;
    std::string codes[6], addresses[6];
  } cases[] = {
      {"one address",
       {"11", "12", "13", "14", "15", "16"},
       {"10.0.5.1", "10.0.5.1", "10.0.5.1", "10.0.5.1", "10.0.5.1", "10.0.5.1"}},
      {"one code",
       {"21", "21", "21", "21", "21", "21"},
       {"10.0.6.1", "10.0.6.2", "10.0.6.3", "10.0.6.4", "10.0.6.5", "10.0.6.6"}},
  };
  for (const auto& c : cases) {
    // Optional lets each slot be filled, and later refilled, in place with emplace.
    std::vector<std::optional<FailedSignIns::Attempt>> underWay(5);
    for (int i = 0; i < 5; ++i) {
      underWay[i].emplace(record_->Admit(c.codes[i], c.addresses[i]));
      ASSERT_TRUE(underWay[i]->Admitted()) << c.name;
    }
    std::future<bool> sixth = admitLater(c.codes[5], c.addresses[5]);
    // Five attempts admitted without verdicts could still all fail, so the sixth must wait rather
    // than be refused.
    EXPECT_TRUE(stillWaiting(sixth)) << c.name << ": it waits for its turn";
    underWay[0]->Passed();
    EXPECT_TRUE(sixth.get()) << c.name << ": a verdict gives it its turn";

    // Five under way fail: one after another would have checked no sixth.
    underWay[0].emplace(record_->Admit(c.codes[0], c.addresses[0]));
    std::future<bool> seventh = admitLater(c.codes[5], c.addresses[5]);
    EXPECT_TRUE(stillWaiting(seventh)) << c.name;
    // The seventh has been blocked since 247; the five failures reach the free limit, so it is
    // refused and not admitted.
    for (int i = 0; i < 5; ++i) underWay[i]->Failed();
    EXPECT_FALSE(seventh.get()) << c.name << ": five failures, then it waits";
  }
  testing::internal::GetCapturedStderr();
}

// Verdicts that never come (a database that hangs) hold no one for long.
TEST_F(FailedSignInsTest, AnAttemptWhoseTurnDoesNotComeIsToldToWaitASecond) {
  FailedSignInsSettings settings;
  // The turn now lasts 50 ms, so the sixth Admit below blocks only that long before it is refused.
  settings.turnMs = 50;
  Record(settings);
  testing::internal::CaptureStderr();
  std::vector<std::optional<FailedSignIns::Attempt>> underWay(5);
  // These five are never given verdicts; they are destroyed only when the test ends.
  for (auto& attempt : underWay) attempt.emplace(record_->Admit("001", "10.0.15.1"));
  FailedSignIns::Attempt sixth = record_->Admit("001", "10.0.15.1");
  EXPECT_EQ(sixth.WaitMs(), 1000);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("sign-in refused, 1000 ms to wait: address 10.0.15.1"), std::string::npos)
      << log;
}

TEST_F(FailedSignInsTest, ATrustedPhoneIsCheckedDespiteTheCodesWaitUnderABudgetOfItsOwn) {
  FailedSignInsSettings settings;
  settings.forgetMs = 3600000;
  // With no failure forgotten, the code stays waiting for the whole test.
  Record(settings);
  testing::internal::CaptureStderr();
  // Five free failures, then three refused ones, leave 001 waiting.
  for (int i = 0; i < 8; ++i) Fail("001", "10.0.7." + std::to_string(i));
  ASSERT_FALSE(Fail("001", "10.0.8.1")) << "the code waits";

  // Ten passes from phone-a are all admitted though the code waits, so passes do not spend the
  // device's budget.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(Pass("001", "10.0.9.1", "phone-a")) << i;
  EXPECT_FALSE(Fail("001", "10.0.8.2")) << "its sign-ins forget none of the strangers' failures";

  // phone-b's failures are admitted up to five, and then its own budget is gone.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail("001", "10.0.9.2", true, "phone-b")) << i;
  EXPECT_FALSE(Pass("001", "10.0.9.3", "phone-b")) << "its budget spent, the phone is like any";
  EXPECT_TRUE(Pass("001", "10.0.9.3", "phone-a")) << "another phone keeps its own";

  for (int i = 0; i < 5; ++i) record_->ForgedDevice("001", "10.0.9.4");
  EXPECT_TRUE(record_->AddressWaits("10.0.9.4")) << "tokens that do not hold count for the address";
  EXPECT_FALSE(Pass("001", "10.0.9.4", "phone-a")) << "an address that waits is not helped";
  testing::internal::GetCapturedStderr();
}

TEST_F(FailedSignInsTest, EachFailureIsLoggedWithAddressAndACutPrintableCode) {
  Record();
  testing::internal::CaptureStderr();
  // The escape byte and the quote each appear as '?' in the log line asserted at 297.
  Fail("0\x1b\"1", "10.0.0.7");
  // 100 characters are cut to 16, followed by "...".
  Fail(std::string(100, 'A'), "10.0.0.7");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("sign-in failed: address 10.0.0.7, waiter code \"0??1\"\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("waiter code \"" + std::string(16, 'A') + "...\"\n"), std::string::npos)
      << log;
  // One line per failure and nothing else, since both failures fall within the free ones.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST(FailedSignInsSettings, ComeFromTheEnvironmentWithSoundDefaults) {
  FailedSignInsSettings settings;
  EXPECT_EQ(settings.freeFailures, 5);
  EXPECT_EQ(settings.waitMs, 6000);
  EXPECT_EQ(settings.maxWaitMs, 30000);
  EXPECT_EQ(settings.forgetMs, 60000);
  EXPECT_EQ(settings.maxRecords, 10000);
  EXPECT_EQ(settings.turnMs, 10000);
  EXPECT_EQ(settings.deviceSecret, "");
  // The six sound values replace their defaults; the negative record count is rejected and 10000
  // stays.
  const std::pair<const char*, const char*> variables[] = {
      {"TRAMONDA_SIGN_IN_TURN_MS", "2000"},    {"TRAMONDA_SIGN_IN_DEVICE_SECRET", "s3cr3t"},
      {"TRAMONDA_SIGN_IN_FREE_FAILURES", "3"}, {"TRAMONDA_SIGN_IN_WAIT_MS", "100"},
      {"TRAMONDA_SIGN_IN_MAX_WAIT_MS", "400"}, {"TRAMONDA_SIGN_IN_FORGET_MS", "1000"},
      {"TRAMONDA_SIGN_IN_RECORDS", "-5"},  // not a sound figure: the default stays
  };
  for (const auto& [name, value] : variables) setenv(name, value, 1);
  settings.OverrideFromEnvironment();
  // Unset at once, so that settings built later in the same process see their defaults.
  for (const auto& [name, value] : variables) unsetenv(name);
  EXPECT_EQ(settings.freeFailures, 3);
  EXPECT_EQ(settings.waitMs, 100);
  EXPECT_EQ(settings.maxWaitMs, 400);
  EXPECT_EQ(settings.forgetMs, 1000);
  EXPECT_EQ(settings.maxRecords, 10000);
  EXPECT_EQ(settings.turnMs, 2000);
  EXPECT_EQ(settings.deviceSecret, "s3cr3t");
}

// A token holds only for the code, the stored passwords and the secret it was made with.
TEST(DeviceTokens, HoldOnlyForTheirCodePasswordsAndSecret) {
  const DeviceTokens devices("secret"), otherSecret("other");
  const std::string passwords =
      "001\x1f"
      "001\x1f"
      "12345\x1e";
  const std::string token = devices.Issue("001", passwords);
  std::string flipped = token;
  // A one-character change whatever the last character is: '0' becomes '1', and anything else
  // becomes '0'.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  const struct {
    const char* name;
    const DeviceTokens& by;
    std::string token, code, passwords;
    bool holds;
  } cases[] = {
      {"as issued", devices, token, "001", passwords, true},
      {"another code", devices, token, "002", passwords, false},
      {"a changed password", devices, token, "001",
       "001\x1f"
       "001\x1f"
       "12346\x1e",
       false},
      {"another secret", otherSecret, token, "001", passwords, false},
      {"one digit changed", devices, flipped, "001", passwords, false},
      {"cut short", devices, token.substr(0, token.size() - 2), "001", passwords, false},
      {"made up", devices, std::string(token.size(), 'a'), "001", passwords, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.by.Holds(c.token, c.code, c.passwords), c.holds) << c.name;
  // Issuing twice for the same code and passwords gives different tokens.
  EXPECT_NE(devices.Issue("001", passwords), token) << "each phone its own nonce";
  // 31536000 seconds is 365 days of 86400 seconds.
  EXPECT_EQ(DeviceTokens::SetCookie("001", token),
            DeviceTokens::CookieName("001") + "=" + token +
                "; Path=/m; Max-Age=31536000; HttpOnly; SameSite=Strict");
}

}  // namespace

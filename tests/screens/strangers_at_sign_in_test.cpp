// Strangers at the sign-in: guessed passwords are slowed per waiter code and
// per address while a waiter's own typos cost nothing, whatever number of
// addresses the strangers use; a waiter's phone that signed in before is not
// locked out; right sign-ins made at once all get in; a session that has not
// signed in holds no attachment, whatever its "Entrar" answered; a failure
// at the sign-in shows no database text.
#include <chrono>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/data/attachment_pool.h"
#include "platform/web/app/error_text.h"
#include "platform/web/sessions/trusted_devices.h"
#include "tests/screens/screen_test.h"

namespace {

enum class Answer { kChecked, kWaited, kIn, kOther };

class StrangersAtSignInTest : public ScreenTest {
 protected:
  void Start(int waitMs, int maxWaitMs, int maxRecords = 10000) {
    WebSettings settings;
    settings.resources = DefaultResourcesFolder();
    settings.logRequests = false;
    settings.failedSignIns.waitMs = waitMs;
    settings.failedSignIns.maxWaitMs = maxWaitMs;
    settings.failedSignIns.maxRecords = maxRecords;
    app_ = std::make_unique<WebApplication>(settings, RegisteredClasses());
  }
  // A wait longer than any test: every password checked counts.
  void StartWithLongWaits(int maxRecords = 10000) { Start(3600000, 3600000, maxRecords); }
  TestBrowser& Phone(std::string address = {}) {
    phones_.push_back(std::make_unique<TestBrowser>(*app_, std::move(address)));
    return *phones_.back();
  }
  // A new session on a phone that was used before: its address and cookies.
  TestBrowser& Again(const TestBrowser& phone) {
    TestBrowser& b = Phone(phone.ClientAddress());
    b.Cookies(phone.Cookies());
    return b;
  }

  // One "Entrar" in store 001, and what it answered.
  static Answer Try(TestBrowser& b, const std::string& code, const std::string& password) {
    SignIn(b, code, "001", password);
    if (b.TopScreen() == "MainmForm") return Answer::kIn;
    if (b.Message() == "Usuário/Senha Invalida!") return Answer::kChecked;
    if (b.Message().starts_with("Muitas tentativas inválidas. Aguarde ")) return Answer::kWaited;
    ADD_FAILURE() << "unexpected answer: " << b.Message();
    return Answer::kOther;
  }
  // Wrong passwords for the code, each from the next phone; how many were checked.
  static int Guess(std::vector<TestBrowser*> phones, const std::string& code, int guesses) {
    int checked = 0;
    for (int i = 0; i < guesses; ++i)
      checked += Try(*phones[i % phones.size()], code, std::to_string(900 + i)) == Answer::kChecked;
    return checked;
  }

  // Attachments of the test's database other than the one counting them.
  int Attachments() {
    return std::stoi(
        db.Scalar("select count(*) from mon$attachments where mon$system_flag = 0"
                  " and mon$attachment_id <> current_connection"));
  }

  std::unique_ptr<WebApplication> app_;
  std::vector<std::unique_ptr<TestBrowser>> phones_;  // end before the application
};

TEST_F(StrangersAtSignInTest, GuessingFromOneAddressOrManyGetsFivePasswordsCheckedThenWaits) {
  StartWithLongWaits();
  TestBrowser& stranger = Phone("10.0.0.7");
  EXPECT_EQ(Guess({&stranger}, "002", 30), 5);
  EXPECT_EQ(Try(stranger, "002", "456"), Answer::kWaited) << "not even the right one is checked";
  EXPECT_EQ(Try(stranger, "003", "789"), Answer::kWaited) << "the address waits for any code";

  std::vector<TestBrowser*> addresses;
  for (int i = 0; i < 16; ++i) addresses.push_back(&Phone("10.0.1." + std::to_string(i)));
  EXPECT_EQ(Guess(addresses, "001", 48), 5);
  EXPECT_EQ(Try(Phone("10.0.2.1"), "001", "123"), Answer::kWaited) << "the code waits everywhere";

  EXPECT_EQ(Try(Phone("10.0.2.2"), "003", "789"), Answer::kIn) << "other codes and addresses not";
}

// Made-up codes from many addresses push nothing out of the record: the
// guesser's address and the code it guesses keep their waits.
TEST_F(StrangersAtSignInTest, AFloodOfMadeUpCodesFromManyAddressesHelpsNoGuesser) {
  StartWithLongWaits(40);
  testing::internal::CaptureStderr();
  int flood = 0;
  const auto flooded = [&](int addresses) {  // each address fails three times on a code of its own
    for (int i = 0; i < addresses; ++i, ++flood) {
      TestBrowser& stranger = Phone("10.0.9." + std::to_string(flood));
      for (int failure = 0; failure < 3; ++failure) Try(stranger, std::to_string(500 + flood), "1");
    }
  };
  flooded(30);
  TestBrowser& guesser = Phone("10.0.8.1");
  int checked = 0;
  for (int guess = 0; guess < 30; ++guess) {
    const std::string password = guess == 12 ? "456" : std::to_string(900 + guess);
    const Answer answer = Try(guesser, "002", password);
    if (answer == Answer::kIn) {
      ADD_FAILURE() << "found at guess " << guess;
      break;
    }
    checked += answer == Answer::kChecked;
    flooded(1);
  }
  EXPECT_EQ(checked, 5);
  EXPECT_EQ(Try(Phone("10.0.8.2"), "002", "456"), Answer::kWaited) << "the code waits still";
  testing::internal::GetCapturedStderr();
}

// "7", "7 " and "7  " find the same waiter: they share its free failures.
TEST_F(StrangersAtSignInTest, CodesWithTrailingBlanksShareTheCodesFreeFailures) {
  db.Exec("insert into comis (cdcom, cdloja, nomecomis, senha) values ('7', '001', 'SETE', '777')");
  StartWithLongWaits();
  testing::internal::CaptureStderr();
  ASSERT_EQ(Try(Phone(), "7  ", "777"), Answer::kIn) << "the database compares them as one";
  const char* sevens[] = {"7", "7 ", "7  "};
  int checked = 0;
  for (int i = 0; i < 15; ++i)
    checked += Try(Phone("10.0.10." + std::to_string(i)), sevens[i % 3], "1") == Answer::kChecked;
  EXPECT_EQ(checked, 5);
  EXPECT_EQ(Try(Phone(), "7  ", "777"), Answer::kWaited);
  testing::internal::GetCapturedStderr();
}

TEST_F(StrangersAtSignInTest, AWaitersPhoneThatSignedInBeforeGetsInDuringAnAttack) {
  StartWithLongWaits();
  testing::internal::CaptureStderr();
  TestBrowser& ana = Phone("10.0.11.1");
  TestBrowser& bruno = Phone("10.0.11.2");
  ASSERT_EQ(Try(ana, "001", "123"), Answer::kIn);
  ASSERT_EQ(Try(bruno, "002", "456"), Answer::kIn);

  std::vector<TestBrowser*> strangers;
  for (int i = 0; i < 16; ++i) strangers.push_back(&Phone("10.0.12." + std::to_string(i)));
  int checked = Guess(strangers, "001", 48);
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(Try(Again(ana), "001", "123"), Answer::kIn) << round;
    EXPECT_EQ(Try(Phone("10.0.11.9"), "001", "123"), Answer::kWaited) << "a phone new to her";
    checked += Guess(strangers, "001", 16);
  }
  EXPECT_EQ(checked, 5) << "the strangers got no more passwords checked";

  // Tokens that do not hold count for nothing.
  const std::string cookie = DeviceTokens::CookieName("001");
  const std::string forged(ana.Cookies().at(cookie).size(), 'a');
  const std::string foreign = bruno.Cookies().at(DeviceTokens::CookieName("002"));
  for (const std::string& token : {forged, foreign}) {
    TestBrowser& b = Phone();
    b.Cookies({{cookie, token}});
    EXPECT_EQ(Try(b, "001", "123"), Answer::kWaited) << token;
  }
  // A new password: the old one's token holds no more.
  db.Exec("update comis set senha = '321' where cdcom = '001'");
  EXPECT_EQ(Try(Again(ana), "001", "321"), Answer::kWaited);
  testing::internal::GetCapturedStderr();
}

// Phones behind one router at the start of a shift, or one waiter's code on
// several phones: none is told to wait because others were under way.
TEST_F(StrangersAtSignInTest, RightSignInsMadeAtOnceAreAllSignedIn) {
  StartWithLongWaits();
  const std::pair<const char*, const char*> waiters[] = {
      {"001", "123"}, {"002", "456"}, {"003", "789"}};
  const struct {
    const char* name;
    bool oneAddress;
    bool oneCode;
  } cases[] = {{"8 from one address", true, false}, {"one code from 8 addresses", false, true}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      std::vector<TestBrowser*> phones;
      for (int i = 0; i < 8; ++i)
        phones.push_back(&Phone(c.oneAddress ? "10.0.13." + std::to_string(round)
                                             : "10.0.14." + std::to_string(round * 8 + i)));
      std::vector<Answer> answers(8, Answer::kOther);
      std::latch start(8);
      std::vector<std::thread> threads;
      for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
          const auto& [code, password] = waiters[c.oneCode ? 0 : i % 3];
          start.arrive_and_wait();
          answers[i] = Try(*phones[i], code, password);
        });
      for (std::thread& t : threads) t.join();
      for (int i = 0; i < 8; ++i) EXPECT_EQ(answers[i], Answer::kIn) << c.name << " " << i;
    }
  }
}

TEST_F(StrangersAtSignInTest, AWaitersTwoTyposThenTheRightPasswordSignInAtOnce) {
  StartWithLongWaits();
  const struct {
    const char *address, *waiter, *password;
  } cases[] = {
      {"10.0.0.8", "001", "123"},
      {"10.0.0.8", "002", "456"},  // the next waiter on the same tablet
      {"10.0.0.9", "003", "789"},
  };
  for (const auto& c : cases) {
    TestBrowser& waiter = Phone(c.address);
    EXPECT_EQ(Try(waiter, c.waiter, "12"), Answer::kChecked) << c.waiter;
    EXPECT_EQ(Try(waiter, c.waiter, "132"), Answer::kChecked) << c.waiter;
    EXPECT_EQ(Try(waiter, c.waiter, c.password), Answer::kIn) << c.waiter;
  }
}

TEST_F(StrangersAtSignInTest, OnceTheGuessingStopsTheWaiterSignsInAfterTheWait) {
  Start(100, 300);
  std::vector<TestBrowser*> addresses;
  for (int i = 0; i < 8; ++i) addresses.push_back(&Phone("10.0.3." + std::to_string(i)));
  Guess(addresses, "001", 40);

  TestBrowser& waiter = Phone();
  Answer answer = Answer::kWaited;
  for (int tap = 0; tap < 400 && answer == Answer::kWaited; ++tap) {
    answer = Try(waiter, "001", "123");
    if (answer == Answer::kWaited) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(answer, Answer::kIn);
}

TEST_F(StrangersAtSignInTest, FailedSignInsLeaveNoAttachmentBeyondThePoolsIdleOnes) {
  StartWithLongWaits();
  const std::string kLong(8191, '1');
  for (int i = 0; i < 10; ++i) {
    const std::string other = std::to_string(100 + i);  // a code of its own: nothing waits
    const struct {
      std::string waiter, store, password, message;
    } cases[] = {
        {other, "001", "999", "Usuário/Senha Invalida!"},
        {"002", "777", "456", "Loja Invalida!"},
        {other + kLong, "001", "123", "Usuário/Senha Invalida!"},
        {"001", other + kLong, "123", "Loja Invalida!"},
    };
    for (const auto& c : cases) {
      TestBrowser& b = Phone();
      SignIn(b, c.waiter, c.store, c.password);
      ASSERT_EQ(b.Message(), c.message) << c.waiter.substr(0, 10) << " " << c.store.substr(0, 10);
    }
  }
  TestBrowser& waiting = Phone("10.0.0.9");
  Guess({&waiting}, "003", 6);
  ASSERT_TRUE(waiting.Message().starts_with("Muitas tentativas"));

  EXPECT_LE(Attachments(), static_cast<int>(AttachmentPool::IdleCount()));
  for (auto& phone : phones_)
    EXPECT_EQ(phone->Screens(), std::vector<std::string>{"UnimLoginForm1"});
}

TEST_F(StrangersAtSignInTest, AFailureAtTheSignInShowsAFixedLineAndHoldsNoAttachment) {
  db.Exec("alter table loja add quebra computed by (1 / 0)");  // every store read fails
  StartWithLongWaits();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) {
    TestBrowser& b = Phone();
    SignIn(b);
    EXPECT_EQ(b.Message(), kErrorBeforeSignIn);
    EXPECT_EQ(b.Screens(), std::vector<std::string>{"UnimLoginForm1"});
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("error before sign-in: address "), std::string::npos) << log;
  EXPECT_NE(log.find("divide by zero"), std::string::npos) << log;
  EXPECT_LE(Attachments(), static_cast<int>(AttachmentPool::IdleCount()));
}

}  // namespace

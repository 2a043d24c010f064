// Sessions left idle on the real screens: at the cap, sessions that only ever
// failed to sign in give way to a new waiter, and the one that gave way is
// detached, while a signed-in one never gives way; a session whose page sent
// nothing for the idle bound ends, its attachment detached, and its page
// starts again at the sign-in; a session in use is never ended.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/data/query.h"
#include "tests/screens/screen_test.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class IdleSessionsTest : public ScreenTest {
 protected:
  // Short periods for the session manager; the rest as the server runs.
  static WebSettings Quick() {
    WebSettings settings;
    settings.resources = DefaultResourcesFolder();
    settings.logRequests = false;
    settings.sessionManagerMs = 50;
    return settings;
  }
  void Start(const WebSettings& settings) {
    app_ = std::make_unique<WebApplication>(settings, RegisteredClasses());
    app_->Sessions().StartManager();
  }
  TestBrowser& Phone() {
    phones_.push_back(std::make_unique<TestBrowser>(*app_));
    return *phones_.back();
  }
  bool Live(const TestBrowser& b) const { return app_->Sessions().Find(b.SessionId()) != nullptr; }

  // The attachment the session's connection holds now.
  static int AttachmentOf(TestBrowser& b) {
    int id = 0;
    WithModule(b, [&](TUniMainModule& dm) {
      TFDQuery q(dm.Conexao, "attachment");
      q.SQL("select current_connection from rdb$database");
      q.Open();
      id = q.Fields(0).AsInteger();
    });
    return id;
  }
  bool Attached(int id) {
    return db.Scalar("select count(*) from mon$attachments where mon$attachment_id = :id",
                     {{"id", id}}) == "1";
  }

 private:
  std::unique_ptr<WebApplication> app_;
  std::vector<std::unique_ptr<TestBrowser>> phones_;  // end before the application
};

TEST_F(IdleSessionsTest, ACapFilledByFailedSignInsServesTheNextWaiter) {
  WebSettings settings = Quick();
  settings.maxSessions = 3;
  settings.signInIdleMs = 300;
  Start(settings);
  std::vector<TestBrowser*> failed;
  std::vector<int> attachments;
  for (int i = 0; i < 3; ++i) {
    TestBrowser& b = Phone();
    SignIn(b, "001", "001", "999");
    ASSERT_EQ(b.Message(), "Usuário/Senha Invalida!");
    failed.push_back(&b);
    attachments.push_back(AttachmentOf(b));
  }
  std::this_thread::sleep_for(milliseconds(400));

  TestBrowser& waiter = Phone();  // the one idle the longest gives way
  SignIn(waiter);
  EXPECT_EQ(waiter.TopScreen(), "MainmForm");
  EXPECT_FALSE(Live(*failed[0]));
  EXPECT_EQ(failed[0]->Get("/m/state").status, 410);
  EXPECT_FALSE(Attached(attachments[0]));
  EXPECT_TRUE(Attached(attachments[1]));

  TestBrowser& next = Phone();  // then the next idle the longest
  EXPECT_EQ(next.Screens(), std::vector<std::string>{"UnimLoginForm1"});
  EXPECT_FALSE(Live(*failed[1]));
  EXPECT_FALSE(Attached(attachments[1]));
  EXPECT_TRUE(Attached(attachments[2]));
  EXPECT_TRUE(Live(waiter));
}

// A signed-in waiter whose phone has been idle past the session timeout keeps
// the session at the cap: strangers' pages end only those that never signed
// in, and the waiter's reload shows the session as it was.
TEST_F(IdleSessionsTest, AtTheCapASignedInWaiterIdlePastTheTimeoutKeepsTheSession) {
  WebSettings settings = Quick();
  settings.maxSessions = 2;
  settings.sessionTimeoutMs = 300;  // the waiter's is kept by extensions meanwhile
  Start(settings);
  TestBrowser& waiter = Phone();
  SignIn(waiter);
  waiter.Tap("Mesas Abertas");
  const int attachment = AttachmentOf(waiter);
  std::this_thread::sleep_for(milliseconds(600));

  TestBrowser& stranger = Phone();
  TestBrowser& next = Phone();
  EXPECT_FALSE(Live(stranger));
  ASSERT_TRUE(Live(waiter));
  waiter.Reload();
  EXPECT_EQ(waiter.Screens(),
            (std::vector<std::string>{"UnimLoginForm1", "MainmForm", "frmMesasAbertas"}));
  EXPECT_TRUE(Attached(attachment));
  EXPECT_EQ(next.Screens(), std::vector<std::string>{"UnimLoginForm1"});
}

TEST_F(IdleSessionsTest, ASessionIdlePastTheBoundEndsAndOneInUseNever) {
  WebSettings settings = Quick();
  settings.sessionMaxIdleMs = 1500;
  settings.sessionTimeoutMs = 300;  // both are kept by extensions meanwhile
  Start(settings);
  TestBrowser& idle = Phone();
  SignIn(idle);
  const int idleAttachment = AttachmentOf(idle);
  TestBrowser& tapping = Phone();
  SignIn(tapping);

  // Taps now and then, until the idle one is gone and for twice the bound at least.
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(20) &&
         (Live(idle) || Clock::now() - start < milliseconds(3000))) {
    tapping.Tap("Mesas Abertas");
    tapping.Tap("Fechar");
    std::this_thread::sleep_for(milliseconds(100));
  }
  ASSERT_FALSE(Live(idle));
  EXPECT_FALSE(Attached(idleAttachment));
  ASSERT_TRUE(Live(tapping));
  tapping.Tap("Mesas Abertas");
  EXPECT_EQ(tapping.TopScreen(), "frmMesasAbertas");

  // Its page is told the session expired and loads again: a new session at the sign-in.
  EXPECT_EQ(idle.Get("/m/state").status, 410);
  idle.Reload();
  EXPECT_EQ(idle.Screens(), std::vector<std::string>{"UnimLoginForm1"});
  SignIn(idle);
  EXPECT_EQ(idle.TopScreen(), "MainmForm");
}

}  // namespace

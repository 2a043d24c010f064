// Sessions: creation in parallel, caps, reload, idle timeout and extension.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/web/http_server.h"
#include "platform/web/session.h"
#include "platform/web/web_application.h"
#include "tests/support/browser/test_browser.h"
#include "tests/web/http_client.h"
#include "tests/web/test_screens.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

template <class Predicate>
bool Eventually(Predicate done, milliseconds limit = milliseconds(30000)) {
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return done();
}

TEST(Sessions, TwoBrowsersGetTwoIndependentSessions) {
  WebApplication app(TestSettings(), TestRegistrations());
  const int created = TestKnobs::created;
  TestBrowser one(app), two(app);
  EXPECT_EQ(TestKnobs::created, created + 2);
  EXPECT_NE(one.SessionId(), two.SessionId());
  one.Tap("Menu");
  EXPECT_EQ(one.TopScreen(), "TestMenu");
  EXPECT_EQ(two.TopScreen(), "TestLogin");
  EXPECT_EQ(app.Sessions().Count(), 2u);
}

TEST(Sessions, AReloadShowsTheSameSessionAsItWas) {
  TestKnobs::createWaitMs = 200;
  WebApplication app(TestSettings(), TestRegistrations());
  TestBrowser b(app);
  b.Tap("Menu");
  b.Tap("Perguntar");
  const int created = TestKnobs::created;
  b.Reload();
  EXPECT_EQ(TestKnobs::created, created);  // no new session, so no second wait
  EXPECT_EQ(b.Screens(), (std::vector<std::string>{"TestLogin", "TestMenu"}));
  EXPECT_EQ(b.Message(), "Confirma?");
  b.Answer(true);
  EXPECT_EQ(b.Caption("lblResposta"), "sim");
  TestKnobs::createWaitMs = 0;
}

TEST(Sessions, ASessionBeingCreatedDelaysNoOtherSession) {
  WebApplication app(TestSettings(), TestRegistrations());
  TestBrowser running(app);
  // Eight sessions stay inside their create handler until the taps are done.
  TestKnobs::holdCreate = true;
  const int created = TestKnobs::created;
  std::vector<std::future<std::unique_ptr<TestBrowser>>> creating;
  for (int i = 0; i < 8; ++i)
    creating.push_back(
        std::async(std::launch::async, [&app] { return std::make_unique<TestBrowser>(app); }));
  ASSERT_TRUE(Eventually([&] { return TestKnobs::created == created + 8; }));
  auto taps = std::async(std::launch::async, [&running] {
    for (int i = 0; i < 5; ++i) running.Tap(i % 2 ? "Fechar" : "Menu");
  });
  const bool tapsDone = taps.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  TestKnobs::holdCreate = false;
  ASSERT_TRUE(tapsDone) << "a session being created held up another session's events";
  taps.get();
  EXPECT_EQ(running.TopScreen(), "TestMenu");
  std::vector<std::unique_ptr<TestBrowser>> all;
  for (auto& f : creating) all.push_back(f.get());
  EXPECT_EQ(app.Sessions().Count(), 9u);
}

TEST(Sessions, BeyondTheCapsTheServerAnswersBusyAndStaysUp) {
  WebSettings settings = TestSettings();
  settings.maxSessions = 2;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  TestBrowser one(app), two(app);
  HttpClient client(server.Port());
  const ClientResponse busy = client.Get("/m");
  EXPECT_EQ(busy.status, 503);
  EXPECT_NE(busy.body.find("Servidor ocupado. Tente novamente em instantes."), std::string::npos);
  one.Tap("Menu");
  EXPECT_EQ(one.TopScreen(), "TestMenu");
}

TEST(Sessions, CreatingAtOnceIsCappedToo) {
  WebSettings settings = TestSettings();
  settings.maxSessionsCreating = 1;
  WebApplication app(settings, TestRegistrations());
  TestKnobs::holdCreate = true;
  const int created = TestKnobs::created;
  auto slow = std::async(std::launch::async, [&app] { TestBrowser b(app); });
  ASSERT_TRUE(Eventually([&] { return TestKnobs::created == created + 1; }));
  HttpRequest page;
  page.method = "GET";
  page.target = "/m";
  EXPECT_EQ(app.Handle(page).status, 503);
  TestKnobs::holdCreate = false;
  slow.get();
  EXPECT_EQ(app.Handle(page).status, 200);
}

TEST(Sessions, AnIdleSessionWithoutEventsIsRemovedAtItsFirstTimeout) {
  WebSettings settings = TestSettings();
  settings.sessionTimeoutMs = 200;
  TestKnobs::extensionMs = 300;
  WebApplication app(settings, TestRegistrations());
  app.Sessions().StartManager();
  const int timeouts = TestKnobs::timeouts;
  TestBrowser b(app);
  ASSERT_TRUE(Eventually([&] { return app.Sessions().Count() == 0; }));
  EXPECT_EQ(TestKnobs::timeouts, timeouts + 1);  // asked, but never granted
  EXPECT_EQ(b.Get("/m/state").status, 410);
}

TEST(Sessions, ASessionThatSentAnEventIsKeptByEachExtension) {
  WebSettings settings = TestSettings();
  settings.sessionTimeoutMs = 150;
  TestKnobs::extensionMs = 150;
  WebApplication app(settings, TestRegistrations());
  app.Sessions().StartManager();
  TestBrowser b(app);
  b.Tap("Menu");
  const int timeouts = TestKnobs::timeouts;
  ASSERT_TRUE(Eventually([&] { return TestKnobs::timeouts >= timeouts + 3; }));
  EXPECT_EQ(app.Sessions().Count(), 1u);
  b.Tap("Modal");
  EXPECT_EQ(b.TopScreen(), "TestDialog");
  TestKnobs::extensionMs = 0;  // no extension asked: the session ends
  ASSERT_TRUE(Eventually([&] { return app.Sessions().Count() == 0; }));
}

TEST(Sessions, ASessionServingARequestIsNeverIdle) {
  WebSettings settings = TestSettings();
  settings.sessionTimeoutMs = 50;
  WebApplication app(settings, TestRegistrations());
  TestBrowser b(app);
  auto session = app.Sessions().Find(b.SessionId());
  const int timeouts = TestKnobs::timeouts;
  {
    TSessionLock lock(*session);  // as a request holds it
    std::this_thread::sleep_for(milliseconds(100));
    std::thread([&app] { app.Sessions().CheckIdle(); }).join();
  }
  EXPECT_EQ(TestKnobs::timeouts, timeouts);
  EXPECT_EQ(app.Sessions().Count(), 1u);
}

}  // namespace

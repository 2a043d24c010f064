// Sessions: creation in parallel, caps, reload, idle timeout and extension,
// and the longest-idle session giving way at the cap.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/data/query.h"
#include "platform/web/http_server.h"
#include "platform/web/session.h"
#include "platform/web/session_lock.h"
#include "platform/web/web_application.h"
#include "tests/data/scratch_database.h"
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

TEST(Sessions, OnlyAnEventThatRanKeepsAnIdleSession) {
  WebSettings settings = TestSettings();
  settings.sessionTimeoutMs = 200;
  TestKnobs::extensionMs = 300;
  WebApplication app(settings, TestRegistrations());
  struct Case {
    const char* name;
    nlohmann::json event;  // on the sign-in screen; null: none sent
    bool kept;
  } cases[] = {
      {"no event", nullptr, false},
      {"a sequence number alone", nlohmann::json::object(), false},
      {"a screen that is not open",
       {{"form", 999}, {"control", "btMenu"}, {"event", "click"}},
       false},
      {"a hidden control", {{"control", "btOculto"}, {"event", "click"}}, false},
      {"an unknown event", {{"control", "btMenu"}, {"event", "drag"}}, false},
      {"a box that is not open", {{"box", 7}, {"result", 1}}, false},
      {"a tap that ran", {{"control", "btMenu"}, {"event", "click"}}, true},
      {"a handler that failed", {{"control", "btFalhar"}, {"event", "click"}}, true},
  };
  std::vector<std::unique_ptr<TestBrowser>> browsers;
  for (const Case& c : cases) {
    auto b = std::make_unique<TestBrowser>(app);
    nlohmann::json event = c.event;
    if (event.is_object() && !event.contains("form") && !event.contains("box") && !event.empty())
      event["form"] = b->ScreenId("TestLogin");
    if (!event.is_null()) EXPECT_EQ(b->SendEvent(event).status, 200) << c.name;
    browsers.push_back(std::move(b));
  }
  const int timeouts = TestKnobs::timeouts;
  app.Sessions().StartManager();
  ASSERT_TRUE(Eventually([&] { return app.Sessions().Count() == 2; }));
  EXPECT_GE(TestKnobs::timeouts, timeouts + static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(app.Sessions().Find(browsers[i]->SessionId()) != nullptr, cases[i].kept)
        << cases[i].name;
}

// At the cap a new page ends the session idle the longest, once it has been
// idle past the session timeout and serves no request; its data module
// detaches. Busy only when no session is that idle.
TEST(Sessions, AtTheCapTheLongestIdleSessionGivesWay) {
  ScratchDatabase items{
      "create table itens (codigo integer not null primary key, nome varchar(12),"
      " preco decimal(18,2), foto blob sub_type 0)"};
  TestKnobs::databasePath = items.Path();
  const auto attachments = [&items] {  // a fresh attachment: a fresh monitoring snapshot
    TFDConnection admin;
    items.Configure(admin);
    TFDQuery q(admin, "q");
    q.SQL(
        "select count(*) from mon$attachments where mon$system_flag = 0"
        " and mon$attachment_id <> current_connection");
    q.Open();
    return q.Fields(0).AsInteger();
  };
  const auto idlePastTheTimeout = [] { std::this_thread::sleep_for(milliseconds(1100)); };
  HttpRequest page;
  page.method = "GET";
  page.target = "/m";
  {
    WebSettings settings = TestSettings();
    settings.maxSessions = 2;
    settings.sessionTimeoutMs = 1000;
    WebApplication app(settings, TestRegistrations());
    TestBrowser a(app), b(app);
    a.Tap("Menu");
    a.Tap("Dados");  // attaches
    b.Tap("Menu");
    const HttpResponse busy = app.Handle(page);
    EXPECT_EQ(busy.status, 503);
    EXPECT_NE(busy.body.find("http-equiv=\"refresh\""), std::string::npos);

    idlePastTheTimeout();
    b.Tap("Fechar");
    EXPECT_EQ(attachments(), 1);
    TestBrowser c(app);  // a was idle the longest
    EXPECT_EQ(a.Get("/m/state").status, 410);
    EXPECT_EQ(attachments(), 0);
    b.Tap("Menu");
    EXPECT_EQ(b.TopScreen(), "TestMenu");

    idlePastTheTimeout();  // c, then b
    std::promise<void> held, release;
    std::thread request([&] {  // c serves a request meanwhile
      TSessionLock lock(*app.Sessions().Find(c.SessionId()));
      held.set_value();
      release.get_future().wait();
    });
    held.get_future().wait();
    TestBrowser d(app);
    EXPECT_EQ(b.Get("/m/state").status, 410);
    EXPECT_EQ(app.Handle(page).status, 503);  // c is busy and d is fresh
    release.set_value();
    request.join();
    EXPECT_EQ(c.Get("/m/state").status, 200);
    EXPECT_EQ(app.Sessions().Count(), 2u);
  }
  TestKnobs::databasePath.clear();
}

// At the cap, sessions that never signed in give way first once idle past
// their short bound, then the session idle the longest past the session
// timeout. Idle counts from the page's last request: the extensions that keep
// a session alive meanwhile do not make it look used.
TEST(Sessions, AtTheCapSessionsNeverSignedInGoFirstThenTheLongestReallyIdle) {
  WebSettings settings = TestSettings();
  settings.maxSessions = 3;
  settings.sessionTimeoutMs = 3000;
  settings.signInIdleMs = 100;
  TestKnobs::extensionMs = 300;  // granted again and again while it idles
  WebApplication app(settings, TestRegistrations());
  app.Sessions().StartManager();
  const auto live = [&app](TestBrowser& b) {
    return app.Sessions().Find(b.SessionId()) != nullptr;
  };
  TestBrowser idle(app);
  idle.Tap("Entrar");  // signs in (a new id), then sends nothing
  const int timeouts = TestKnobs::timeouts;
  std::this_thread::sleep_for(milliseconds(3300));
  ASSERT_TRUE(Eventually([&] { return TestKnobs::timeouts > timeouts; }));
  ASSERT_TRUE(live(idle));  // kept by its extensions
  TestBrowser signInOnly(app);
  signInOnly.Tap("Menu");  // served an event, never signed in
  TestBrowser inUse(app);
  inUse.Tap("Entrar");
  std::this_thread::sleep_for(milliseconds(150));  // signInOnly past its bound

  TestBrowser first(app);
  EXPECT_FALSE(live(signInOnly));
  EXPECT_EQ(signInOnly.Get("/m/state").status, 410);
  EXPECT_TRUE(live(idle));
  first.Tap("Entrar");
  TestBrowser second(app);
  EXPECT_FALSE(live(idle));
  second.Tap("Entrar");
  HttpRequest page;
  page.method = "GET";
  page.target = "/m";
  EXPECT_EQ(app.Handle(page).status, 503);  // signed in, none idle past the session timeout
  EXPECT_TRUE(live(inUse));
  inUse.Tap("Menu");
  EXPECT_EQ(inUse.TopScreen(), "TestMenu");
  TestKnobs::extensionMs = 0;
}

// Whatever the page asks for shows the session in use: after any of these
// requests it does not give way at the cap.
TEST(Sessions, AnyRequestOfThePageCountsAsUse) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {{"a reload", "/m"}, {"its state", "/m/state"}, {"a picture", "/m/pic/0000000a"}};
  WebSettings settings = TestSettings();
  settings.maxSessions = static_cast<int>(std::size(cases));
  settings.sessionTimeoutMs = 1000;
  WebApplication app(settings, TestRegistrations());
  std::vector<std::unique_ptr<TestBrowser>> browsers;
  for (size_t i = 0; i < std::size(cases); ++i)
    browsers.push_back(std::make_unique<TestBrowser>(app));
  HttpRequest page;
  page.method = "GET";
  page.target = "/m";
  std::this_thread::sleep_for(milliseconds(1100));  // all idle past the session timeout
  for (size_t i = 0; i < std::size(cases); ++i) browsers[i]->Get(cases[i].path);
  EXPECT_EQ(app.Handle(page).status, 503);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(app.Sessions().Find(browsers[i]->SessionId())) << cases[i].name;
}

}  // namespace

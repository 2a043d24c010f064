// Sessions: creation in parallel, caps, reload, idle timeout and extension,
// and the sessions that never signed in giving way, at the cap and per address.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/data/query.h"
#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"
#include "platform/web/sessions/session.h"
#include "platform/web/sessions/session_lock.h"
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
  one.Tap("Entrar");  // signed in: neither gives way
  two.Tap("Entrar");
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
    if (!event.is_null()) {
      EXPECT_EQ(b->SendEvent(event).status, 200) << c.name;
    }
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

// A page from that client address, as a browser with no session sends it.
HttpRequest PageFrom(const std::string& address) {
  HttpRequest page;
  page.method = "GET";
  page.target = "/m";
  page.peer = address;
  return page;
}

// Holds these sessions' locks on a thread of its own, as requests being served do.
class Serving {
 public:
  explicit Serving(std::vector<std::shared_ptr<TUniSession>> sessions)
      : thread_([this, sessions] {
          std::vector<std::unique_ptr<TSessionLock>> locks;
          for (const auto& session : sessions)
            locks.push_back(std::make_unique<TSessionLock>(*session));
          held_.set_value();
          release_.get_future().wait();
        }) {
    held_.get_future().wait();
  }
  ~Serving() {
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> held_, release_;
  std::thread thread_;
};

// At the cap a new page ends the session that never signed in idle the
// longest, unless it serves a request; its data module detaches. Busy when
// every other session signed in or serves a request.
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
  {
    WebSettings settings = TestSettings();
    settings.maxSessions = 2;
    WebApplication app(settings, TestRegistrations());
    TestBrowser a(app), b(app);
    a.Tap("Menu");
    a.Tap("Dados");  // attaches
    b.Tap("Menu");
    b.Tap("Fechar");
    EXPECT_EQ(attachments(), 1);
    TestBrowser c(app);  // a was idle the longest
    EXPECT_EQ(a.Get("/m/state").status, 410);
    EXPECT_EQ(attachments(), 0);
    b.Tap("Menu");
    EXPECT_EQ(b.TopScreen(), "TestMenu");

    // c serves a request meanwhile: b gives way, though c was idle longer
    auto serving = std::make_unique<Serving>(std::vector{app.Sessions().Find(c.SessionId())});
    TestBrowser d(app);
    EXPECT_EQ(b.Get("/m/state").status, 410);
    d.Tap("Entrar");
    const HttpResponse busy = app.Handle(PageFrom("10.200.0.1"));  // c is busy, d signed in
    EXPECT_EQ(busy.status, 503);
    EXPECT_NE(busy.body.find("http-equiv=\"refresh\""), std::string::npos);
    serving.reset();
    d.Tap("Menu");
    EXPECT_EQ(d.TopScreen(), "TestMenu");
    EXPECT_EQ(c.Get("/m/state").status, 200);
    EXPECT_EQ(app.Sessions().Count(), 2u);
  }
  TestKnobs::databasePath.clear();
}

// A signed-in session never gives way at the cap, however long its page has
// been idle: the extensions keep it, and a stranger's page ends a session that
// never signed in. Its reload shows it as it was.
TEST(Sessions, AtTheCapASignedInSessionNeverGivesWay) {
  WebSettings settings = TestSettings();
  settings.maxSessions = 2;
  settings.sessionTimeoutMs = 300;
  TestKnobs::extensionMs = 300;
  WebApplication app(settings, TestRegistrations());
  app.Sessions().StartManager();
  const auto live = [&app](const TestBrowser& b) {
    return app.Sessions().Find(b.SessionId()) != nullptr;
  };
  TestBrowser waiter(app);
  waiter.Tap("Entrar");
  waiter.Tap("Menu");
  const int timeouts = TestKnobs::timeouts;
  ASSERT_TRUE(Eventually([&] { return TestKnobs::timeouts > timeouts; }));
  std::this_thread::sleep_for(milliseconds(350));  // idle past the timeout, and kept
  ASSERT_TRUE(live(waiter));

  TestBrowser stranger(app);
  TestBrowser next(app);  // the stranger's session gives way
  EXPECT_FALSE(live(stranger));
  ASSERT_TRUE(live(waiter));
  const int created = TestKnobs::created;
  waiter.Reload();
  EXPECT_EQ(TestKnobs::created, created);
  EXPECT_EQ(waiter.Screens(), (std::vector<std::string>{"TestLogin", "TestMenu"}));
  next.Tap("Entrar");
  EXPECT_EQ(app.Handle(PageFrom("10.200.0.1")).status, 503);  // both signed in
  EXPECT_TRUE(live(waiter));
  TestKnobs::extensionMs = 0;
}

// Among those that never signed in, at the cap: first those idle past their
// short bound, then those of the address holding the most of them, the longest
// idle first; so a flood's sessions go before a waiter at the sign-in.
TEST(Sessions, AtTheCapTheAbandonedGoFirstThenTheMostCrowdedAddress) {
  WebSettings settings = TestSettings();
  settings.maxSessions = 4;
  settings.signInIdleMs = 1000;
  WebApplication app(settings, TestRegistrations());
  const auto live = [&app](const TestBrowser& b) {
    return app.Sessions().Find(b.SessionId()) != nullptr;
  };
  TestBrowser abandoned(app);
  std::this_thread::sleep_for(milliseconds(1100));
  TestBrowser lone(app);
  const std::string crowded = "10.200.1.1";
  TestBrowser crowd1(app, crowded), crowd2(app, crowded);

  TestBrowser next1(app);
  EXPECT_FALSE(live(abandoned));
  EXPECT_TRUE(live(lone));
  TestBrowser next2(app);
  EXPECT_FALSE(live(crowd1));
  EXPECT_TRUE(live(lone));
  EXPECT_TRUE(live(crowd2));
  TestBrowser next3(app);  // one each: the longest idle
  EXPECT_FALSE(live(lone));
  EXPECT_TRUE(live(crowd2));
}

// Whatever the page asks for shows the session in use: after any of these
// requests a session left alone since gives way at the cap before it.
TEST(Sessions, AnyRequestOfThePageCountsAsUse) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {{"a reload", "/m"}, {"its state", "/m/state"}, {"a picture", "/m/pic/0000000a"}};
  WebSettings settings = TestSettings();
  settings.maxSessions = static_cast<int>(std::size(cases)) + 1;
  WebApplication app(settings, TestRegistrations());
  std::vector<std::unique_ptr<TestBrowser>> browsers;
  for (size_t i = 0; i < std::size(cases); ++i)
    browsers.push_back(std::make_unique<TestBrowser>(app));
  TestBrowser untouched(app);
  for (size_t i = 0; i < std::size(cases); ++i) browsers[i]->Get(cases[i].path);
  TestBrowser next(app);
  EXPECT_FALSE(app.Sessions().Find(untouched.SessionId()));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(app.Sessions().Find(browsers[i]->SessionId())) << cases[i].name;
}

// A flood of pages from one address ends only its own sessions that never
// signed in, the longest idle first; that address's signed-in session stays,
// and other addresses' pages are served. Its sessions serving requests or
// being created do not give way: then its own page is refused.
TEST(Sessions, AFloodOfPagesFromOneAddressEndsOnlyItsOwnSessions) {
  WebSettings settings = TestSettings();
  settings.maxSignInSessionsPerAddress = 3;
  settings.maxSessionsCreating = 4;
  WebApplication app(settings, TestRegistrations());
  const auto live = [&app](const TestBrowser& b) {
    return app.Sessions().Find(b.SessionId()) != nullptr;
  };
  const std::string flood = "10.200.0.66";
  TestBrowser waiter(app, flood);  // behind the same address
  waiter.Tap("Entrar");
  TestBrowser neighbour(app, "10.200.0.7");  // at the sign-in
  std::vector<std::unique_ptr<TestBrowser>> pages;
  for (int i = 0; i < 10; ++i) pages.push_back(std::make_unique<TestBrowser>(app, flood));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(live(*pages[i]), i >= 7) << i;
  EXPECT_EQ(pages[0]->Get("/m/state").status, 410);
  EXPECT_TRUE(live(waiter));
  EXPECT_TRUE(live(neighbour));
  EXPECT_EQ(app.Sessions().Count(), 5u);

  {
    Serving serving({app.Sessions().Find(pages[7]->SessionId()),
                     app.Sessions().Find(pages[8]->SessionId()),
                     app.Sessions().Find(pages[9]->SessionId())});
    EXPECT_EQ(app.Handle(PageFrom(flood)).status, 503);
    EXPECT_EQ(app.Handle(PageFrom("10.200.0.8")).status, 200);
  }
  for (int i = 7; i < 10; ++i) EXPECT_TRUE(live(*pages[i])) << i;

  // Three of another flood's pages in their create handler hold all its places.
  const std::string second = "10.200.0.67";
  TestKnobs::holdCreate = true;
  const int created = TestKnobs::created;
  std::vector<std::future<int>> creating;
  const auto page = [&app](std::string address) {
    return std::async(std::launch::async,
                      [&app, address] { return app.Handle(PageFrom(address)).status; });
  };
  for (int i = 0; i < 3; ++i) creating.push_back(page(second));
  ASSERT_TRUE(Eventually([&] { return TestKnobs::created == created + 3; }));
  auto refused = page(second);
  const bool answered = refused.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  creating.push_back(page("10.200.0.9"));  // a place is left for another address
  const bool placed = Eventually([&] { return TestKnobs::created == created + 4; });
  TestKnobs::holdCreate = false;
  ASSERT_TRUE(answered);
  EXPECT_EQ(refused.get(), 503);
  EXPECT_TRUE(placed);
  for (auto& status : creating) EXPECT_EQ(status.get(), 200);
  waiter.Tap("Menu");
  EXPECT_EQ(waiter.TopScreen(), "TestMenu");
}

// Pages from two addresses at once, many threads each: the places per address
// add up afterwards, none left behind by a page refused or given way.
TEST(Sessions, AFloodAtOnceLeavesEachAddressItsCap) {
  WebSettings settings = TestSettings();
  settings.maxSignInSessionsPerAddress = 3;
  WebApplication app(settings, TestRegistrations());
  const std::string addresses[] = {"10.200.3.1", "10.200.3.2"};
  std::vector<std::thread> flood;
  for (int t = 0; t < 8; ++t)
    flood.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) app.Handle(PageFrom(addresses[t % 2]));
    });
  for (std::thread& t : flood) t.join();
  EXPECT_EQ(app.Sessions().Count(), 6u);
  for (const std::string& address : addresses)
    EXPECT_EQ(app.Handle(PageFrom(address)).status, 200) << address;
  EXPECT_EQ(app.Handle(PageFrom("10.200.3.3")).status, 200);
  EXPECT_EQ(app.Sessions().Count(), 7u);
}

// A flood from several addresses that fills the session cap: each new page
// ends one of the flood's sessions, so new waiters' pages are served during
// and after it, and a waiter at the sign-in keeps its page meanwhile.
TEST(Sessions, AtTheCapAFloodsSessionsGiveWayToNewWaiters) {
  WebSettings settings = TestSettings();
  settings.maxSessions = 8;
  settings.maxSignInSessionsPerAddress = 3;
  WebApplication app(settings, TestRegistrations());
  const auto live = [&app](const TestBrowser& b) {
    return app.Sessions().Find(b.SessionId()) != nullptr;
  };
  TestBrowser signedIn(app);
  signedIn.Tap("Entrar");
  const std::string addresses[] = {"10.200.2.1", "10.200.2.2", "10.200.2.3"};
  std::vector<std::unique_ptr<TestBrowser>> flood;
  const auto floodPages = [&] {
    for (int i = 0; i < 12; ++i)
      flood.push_back(std::make_unique<TestBrowser>(app, addresses[i % 3]));
  };
  floodPages();
  TestBrowser waiter(app);
  floodPages();
  EXPECT_TRUE(live(waiter));
  waiter.Tap("Entrar");
  floodPages();
  TestBrowser late(app);
  EXPECT_TRUE(live(late));
  EXPECT_TRUE(live(waiter));
  EXPECT_TRUE(live(signedIn));
  EXPECT_EQ(app.Sessions().Count(), 8u);
  waiter.Tap("Menu");
  EXPECT_EQ(waiter.TopScreen(), "TestMenu");
}

// Every per-address rule counts an IPv6 client by its /64: pages from many
// addresses of one /64 end that /64's own sessions, as one address's pages
// would; another /64, and an IPv4 address, keep theirs.
TEST(Sessions, TheAddressesOfOneSlash64CountAsOneAddress) {
  WebSettings settings = TestSettings();
  settings.maxSignInSessionsPerAddress = 3;
  WebApplication app(settings, TestRegistrations());
  const auto live = [&app](const TestBrowser& b) {
    return app.Sessions().Find(b.SessionId()) != nullptr;
  };
  TestBrowser other(app, "2001:db8:1:3::1");
  TestBrowser mapped(app, "::ffff:10.200.4.1");
  std::vector<std::unique_ptr<TestBrowser>> pages;
  for (const char* address : {"2001:db8:1:2::1", "2001:db8:1:2::2", "2001:db8:1:2:ffff::",
                              "2001:db8:1:2:1:2:3:4", "2001:db8:1:2::a", "2001:db8:1:2::b"})
    pages.push_back(std::make_unique<TestBrowser>(app, address));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(live(*pages[i]), i >= 3) << i;
  EXPECT_TRUE(live(other));
  EXPECT_TRUE(live(mapped));
  TestBrowser v4(app, "10.200.4.1");  // the mapped address's own share
  TestBrowser v4again(app, "10.200.4.1");
  TestBrowser v4third(app, "10.200.4.1");
  EXPECT_FALSE(live(mapped));
  EXPECT_EQ(app.Sessions().Count(), 7u);
}

// The places of create handlers (which may block a thread) are shared by
// address: an address that holds an even share of them gets no more while
// other addresses hold some, though places are left.
TEST(Sessions, ThePlacesOfCreateHandlersAreSharedByAddress) {
  WebSettings settings = TestSettings();
  settings.maxSessionsCreating = 4;
  WebApplication app(settings, TestRegistrations());
  TestKnobs::holdCreate = true;
  const int created = TestKnobs::created;
  const auto page = [&app](std::string address) {
    return std::async(std::launch::async,
                      [&app, address] { return app.Handle(PageFrom(address)).status; });
  };
  std::vector<std::future<int>> held;
  held.push_back(page("10.200.5.1"));
  held.push_back(page("10.200.5.1"));
  ASSERT_TRUE(Eventually([&] { return TestKnobs::created == created + 2; }));
  held.push_back(page("10.200.5.2"));
  ASSERT_TRUE(Eventually([&] { return TestKnobs::created == created + 3; }));
  auto third = page("10.200.5.1");  // it holds 2 of 4 with another address creating
  const bool answered = third.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  held.push_back(page("10.200.5.3"));
  const bool placed = Eventually([&] { return TestKnobs::created == created + 4; });
  auto beyond = page("10.200.5.4");  // every place is taken
  const bool full = beyond.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  TestKnobs::holdCreate = false;
  ASSERT_TRUE(answered);
  EXPECT_EQ(third.get(), 503);
  EXPECT_TRUE(placed);
  ASSERT_TRUE(full);
  EXPECT_EQ(beyond.get(), 503);
  for (auto& status : held) EXPECT_EQ(status.get(), 200);
  EXPECT_EQ(app.Handle(PageFrom("10.200.5.1")).status, 200);
}

}  // namespace

// The server over real HTTP on loopback: routing, files, compression, limits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/rtl/open_files.h"
#include "platform/web/compressor.h"
#include "platform/web/http_server.h"
#include "platform/web/static_files.h"
#include "platform/web/web_application.h"
#include "tests/web/http_client.h"
#include "tests/web/test_screens.h"

namespace {

class HttpTest : public ::testing::Test {
 protected:
  HttpTest()
      : app_(TestSettings(), TestRegistrations()),
        server_(app_.Settings(), [this](const HttpRequest& r) { return app_.Handle(r); }) {}
  int Port() const { return server_.Port(); }

  WebApplication app_;
  HttpServer server_;
};

constexpr const char* kDesktop = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/120.0";

TEST_F(HttpTest, EveryPathButTheMobileApplicationGoesToM) {
  HttpClient client(Port());
  for (const char* path : {"/", "/index.html/x", "/app", "/m/unknown", "/?desktop=1"}) {
    const ClientResponse r = client.Get(path, {{"User-Agent", kDesktop}});
    EXPECT_EQ(r.status, 302) << path;
    EXPECT_EQ(r.Header("location"), "/m") << path;
  }
  EXPECT_EQ(app_.Sessions().Count(), 0u);
}

TEST_F(HttpTest, ThePageCarriesTitleStyleSheetScriptAndSessionCookie) {
  HttpClient client(Port());
  const ClientResponse r = client.Get("/m", {{"User-Agent", kDesktop}});
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<title>Ostrelo</title>"), std::string::npos);
  EXPECT_NE(r.body.find("#loading { color: red; }"), std::string::npos);
  EXPECT_NE(r.body.find("/m/tramonda.js"), std::string::npos);
  const std::string cookie = r.Header("set-cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  const std::string id = cookie.substr(cookie.find('=') + 1, 32);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(app_.Sessions().Count(), 1u);
  for (const char* file : {"/m/tramonda.js", "/m/tramonda.css"})
    EXPECT_EQ(client.Get(file).status, 200) << file;
}

TEST_F(HttpTest, FilesAreServedFromTheResourcesOnlyAndMissingPicturesAre404) {
  HttpClient client(Port());
  struct Case {
    const char* path;
    int status;
  } cases[] = {
      {"/files/loading/nao-existe.gif", 404},
      {"/loading/11.gif", 200},  // the pictures the style sheet names
      {"/files/loading/03.gif", 200},
      {"/files/../tramonda.js", 404},
      {"/files/%2e%2e/tramonda.js", 404},
      {"/m/files/..%2F..%2FCMakeLists.txt", 404},
      {"/files//etc/passwd.txt", 404},
      {"/files/.hidden.txt", 404},
      {"/files/%00.txt", 404},
      {"/m/../../etc/passwd.txt", 404},
      // the page's script modules: only a plain name under /m/js/
      {"/m/js/connection.js", 200},
      {"/m/js/nope.js", 404},
      {"/m/js/Connection.js", 404},
      {"/m/js/sub/x.js", 404},
      {"/m/js/.js", 404},
      {"/m/js/..%2Ftramonda.js", 404},
      {"/m/js/../tramonda.css", 404},
  };
  for (const Case& c : cases) EXPECT_EQ(client.Get(c.path).status, c.status) << c.path;
  // A module is read afresh after an update, as the script that imports it is.
  EXPECT_EQ(client.Get("/m/js/connection.js").Header("cache-control"), "no-cache");
}

TEST_F(HttpTest, AnswersAreCompressedWhenTheBrowserAcceptsIt) {
  HttpClient client(Port());
  const ClientResponse plain = client.Get("/m/tramonda.js");
  ASSERT_EQ(plain.status, 200);
  EXPECT_EQ(plain.Header("content-encoding"), "");
  for (const char* encoding : {"gzip", "deflate", "br, gzip;q=0.8", "gzip;q=0, deflate"}) {
    const ClientResponse r = client.Get("/m/tramonda.js", {{"Accept-Encoding", encoding}});
    EXPECT_NE(r.Header("content-encoding"), "") << encoding;
    EXPECT_LT(r.body.size(), plain.body.size()) << encoding;
    EXPECT_EQ(Inflate(r.body), plain.body) << encoding;
  }
  EXPECT_EQ(client.Get("/m/tramonda.js", {{"Accept-Encoding", "br"}}).Header("content-encoding"),
            "");
}

TEST(StaticFilesInMemory, AFileIsReadOnceAndKeptWithItsCompressedForms) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tramonda-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  const std::string text(2000, 'a');
  std::ofstream(root / "served.txt") << text;
  std::ofstream(root / "unread.txt") << text;
  const StaticFiles files(root);
  const auto first = files.Find("served.txt");
  ASSERT_TRUE(first && first->compressedForms);
  std::filesystem::remove(root / "served.txt");  // later requests need no disk
  std::filesystem::remove(root / "unread.txt");
  const auto again = files.Find("served.txt");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, text);
  EXPECT_EQ(again->compressedForms, first->compressedForms);
  for (ContentEncoding encoding : {ContentEncoding::Gzip, ContentEncoding::Deflate}) {
    const std::string& compressed = again->compressedForms->Get(again->body, encoding);
    EXPECT_EQ(&first->compressedForms->Get(first->body, encoding), &compressed);  // made once
    EXPECT_EQ(Inflate(compressed), text);
  }
  EXPECT_FALSE(files.Find("unread.txt"));
  std::filesystem::remove_all(root);
}

TEST_F(HttpTest, ABodyOverTheLimitGets413AndTheServerStaysUp) {
  HttpClient big(Port());
  const ClientResponse r = big.Send("POST", "/m/event", {{"Content-Type", "application/json"}},
                                    std::string(app_.Settings().maxBodyBytes + 1, 'x'));
  EXPECT_EQ(r.status, 413);
  HttpClient next(Port());
  EXPECT_EQ(next.Get("/").status, 302);
}

TEST_F(HttpTest, EveryAnswerCarriesTheProtectiveHeaders) {
  HttpClient client(Port());
  const ClientResponse page = client.Get("/m");
  ASSERT_EQ(page.status, 200);
  const std::string cookie =
      page.Header("set-cookie").substr(0, page.Header("set-cookie").find(';'));
  struct Case {
    const char* method;
    const char* path;
    int status;
  } cases[] = {
      {"GET", "/m", 200},           {"GET", "/m/tramonda.js", 200}, {"GET", "/", 302},
      {"GET", "/files/x.gif", 404}, {"GET", "/m/state", 410},       {"POST", "/m/event", 410},
      {"PUT", "/m", 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ClientResponse r = client.Send(c.method, c.path, {{"Cookie", cookie}});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Header("x-frame-options"), "DENY");
    EXPECT_EQ(r.Header("x-content-type-options"), "nosniff");
    EXPECT_EQ(r.Header("referrer-policy"), "no-referrer");
    const std::string policy = r.Header("content-security-policy");
    for (const char* directive :
         {"default-src 'none'", "script-src 'self'", "img-src 'self'", "frame-ancestors 'none'"})
      EXPECT_NE(policy.find(directive), std::string::npos) << directive << " in " << policy;
  }
  // The page's own style element is let in by its nonce, and nothing else inline.
  const ClientResponse again = client.Get("/m", {{"Cookie", cookie}});
  const size_t at = again.body.find("<style nonce=\"");
  ASSERT_NE(at, std::string::npos);
  const std::string nonce = again.body.substr(at + 14, again.body.find('"', at + 14) - at - 14);
  EXPECT_EQ(nonce.size(), 32u);
  EXPECT_NE(again.Header("content-security-policy").find("style-src 'self' 'nonce-" + nonce + "'"),
            std::string::npos);
  EXPECT_EQ(again.Header("content-security-policy").find("unsafe-inline"), std::string::npos);
}

TEST_F(HttpTest, JunkRequestsGetClearAnswers) {
  HttpClient client(Port());
  EXPECT_EQ(client.Raw("NOT HTTP AT ALL\r\n\r\n").status, 400);
  HttpClient events(Port());
  EXPECT_EQ(events.Send("POST", "/m/event", {}, "{}").status, 410);  // no session
  EXPECT_EQ(events.Get("/m/event").status, 405);
  EXPECT_EQ(events.Send("DELETE", "/m", {}).status, 405);
}

}  // namespace

namespace {

TEST(HttpConnections, BeyondTheConnectionCapTheAnswerIsBusy) {
  WebSettings settings = TestSettings();
  settings.maxConnections = 1;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  HttpClient first(server.Port());
  EXPECT_EQ(first.Get("/").status, 302);  // kept alive: holds the one place
  HttpClient second(server.Port());
  const ClientResponse busy = second.Get("/");
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.body, "Servidor ocupado. Tente novamente em instantes.");
  EXPECT_EQ(first.Get("/").status, 302);
}

TEST(HttpConnections, ARequestTrickledByteByByteIsCutAtTheDeadline) {
  WebSettings settings = TestSettings();
  settings.requestDeadlineMs = 300;
  settings.keepAliveIdleMs = 5000;  // each pause is well within it
  settings.maxConnections = 1;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  const std::string request =
      "GET / HTTP/1.1\r\nHost: localhost\r\nX-Pad: " + std::string(2000, 'a') +
      "\r\n\r\n";  // 40 s at this pace
  HttpClient slow(server.Port());
  std::size_t sent = 0;
  const ClientResponse cut = slow.Trickle(request, 20, sent);
  EXPECT_EQ(cut.status, 408);
  EXPECT_LT(sent, request.size());
  HttpClient next(server.Port());  // the place is free again
  EXPECT_EQ(next.Get("/").status, 302);
}

TEST(HttpConnections, OneAddressCannotTakeEveryPlace) {
  WebSettings settings = TestSettings();
  settings.maxConnections = 3;
  settings.maxConnectionsPerAddress = 2;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  HttpClient one(server.Port()), two(server.Port()), three(server.Port());
  EXPECT_EQ(one.Get("/").status, 302);  // kept alive: each holds a place
  EXPECT_EQ(two.Get("/").status, 302);
  const ClientResponse refused = three.Get("/");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.Header("refresh"), "5");  // the browser tries again by itself
  HttpClient other(server.Port(), "127.0.0.2");
  EXPECT_EQ(other.Get("/").status, 302);
  EXPECT_EQ(one.Get("/").status, 302);
}

TEST(HttpConnections, AnIdleKeptAliveConnectionIsClosed) {
  WebSettings settings = TestSettings();
  settings.keepAliveIdleMs = 100;
  settings.maxConnections = 1;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  HttpClient idle(server.Port());
  EXPECT_EQ(idle.Get("/").status, 302);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  HttpClient next(server.Port());  // the idle one has given its place back
  EXPECT_EQ(next.Get("/").status, 302);
}

// The threads of this process, as the kernel counts them.
int ThreadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  return 0;
}

TEST(HttpConnections, TricklingConnectionsFromManyAddressesHoldNoThreadAndLeaveRoom) {
  RaiseOpenFilesLimit();  // two ends of each connection live in this process
  WebSettings settings = TestSettings();
  settings.requestDeadlineMs = 120000;  // none is cut while the test runs
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  constexpr int kAddresses = 10;  // each with its whole share: 1,280 connections
  std::vector<std::unique_ptr<HttpClient>> slow;
  for (int a = 1; a <= kAddresses; ++a)
    for (int n = 0; n < settings.maxConnectionsPerAddress; ++n) {
      slow.push_back(std::make_unique<HttpClient>(server.Port(), "127.0.1." + std::to_string(a)));
      slow.back()->SendPart("GET / HTTP/1.1\r\nHost: loc");
    }
  HttpClient waiter(server.Port());
  EXPECT_EQ(waiter.Get("/").status, 302);
  EXPECT_EQ(waiter.Get("/").status, 302);
  EXPECT_LT(ThreadsOfThisProcess(), 64);
  HttpClient oneMore(server.Port(), "127.0.1.1");
  EXPECT_EQ(oneMore.Get("/").status, 503);  // its address holds its share already
  int answered = 0;
  for (const auto& client : slow) answered += client->Answered();
  EXPECT_EQ(answered, 0);  // each is still waiting for the rest of its request
}

TEST(HttpConnections, ABodyTrickledAfterItsHeadersIsCutAtTheDeadline) {
  WebSettings settings = TestSettings();
  settings.requestDeadlineMs = 300;
  settings.keepAliveIdleMs = 5000;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  const std::string body(2000, '{');  // 40 s at this pace
  HttpClient slow(server.Port());
  slow.SendPart("POST /m/event HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2000\r\n\r\n");
  std::size_t sent = 0;
  EXPECT_EQ(slow.Trickle(body, 20, sent).status, 408);
  EXPECT_LT(sent, body.size());
}

TEST(HttpConnections, ARequestThatTakesItsTimeIsServedWithinTheDeadlineAndCutAfterIt) {
  WebSettings settings = TestSettings();
  settings.requestDeadlineMs = 1500;  // beyond the half second after which a request is slow
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  HttpClient pausing(server.Port());
  pausing.SendPart("GET / HTTP/1.1\r\nHo");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(pausing.Raw("st: localhost\r\n\r\n").status, 302);
  EXPECT_EQ(pausing.Get("/").status, 302);  // kept alive after its slow request
  pausing.SendPart("POST /m/event HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\n{");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(pausing.Raw("}").status, 410);  // whole, though no session of its own
  HttpClient slow(server.Port());
  std::size_t sent = 0;
  const std::string request =
      "GET / HTTP/1.1\r\nHost: localhost\r\nX-Pad: " + std::string(2000, 'a') +
      "\r\n\r\n";  // 40 s at this pace
  EXPECT_EQ(slow.Trickle(request, 20, sent).status, 408);
  EXPECT_LT(sent, request.size());
}

TEST(HttpConnections, EveryRequestAndRefusalIsLoggedWithItsAddressAndNoSecret) {
  WebSettings settings = TestSettings();
  settings.logRequests = true;
  settings.requestDeadlineMs = 300;
  settings.maxConnectionsPerAddress = 1;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  testing::internal::CaptureStderr();
  HttpClient page(server.Port(), "127.0.0.3");
  const ClientResponse loaded = page.Get("/m?senha=segredo");
  const std::string cookie =
      loaded.Header("set-cookie").substr(0, loaded.Header("set-cookie").find(';'));
  const std::string id = cookie.substr(cookie.find('=') + 1);
  page.Send("POST", "/m/event", {{"Cookie", cookie}, {kSessionHeader, id}},
            R"({"seq":1,"values":[{"form":1,"control":"x","value":"segredo"}]})");
  HttpClient second(server.Port(), "127.0.0.3");
  EXPECT_EQ(second.Get("/").status, 503);
  HttpClient junk(server.Port(), "127.0.0.4");
  EXPECT_EQ(junk.Raw("NOT HTTP AT ALL\r\n\r\n").status, 400);
  HttpClient slow(server.Port(), "127.0.0.5");
  std::size_t sent = 0;
  EXPECT_EQ(slow.Trickle("GET / HTTP/1.1\r\nHost: localhost\r\n" + std::string(2000, 'a'), 20, sent)
                .status,
            408);
  HttpClient big(server.Port(), "127.0.0.6");
  EXPECT_EQ(big.Send("POST", "/m/event", {}, std::string(settings.maxBodyBytes + 1, 'x')).status,
            413);
  const std::string log = testing::internal::GetCapturedStderr();

  struct Case {
    const char* address;
    const char* status;
  } cases[] = {{"127.0.0.3", " 200 "},
               {"127.0.0.3", " 503 "},
               {"127.0.0.4", " 400 "},
               {"127.0.0.5", " 408 "},
               {"127.0.0.6", " 413 "}};
  for (const Case& c : cases) {
    std::istringstream lines(log);
    std::string line;
    bool found = false;
    while (std::getline(lines, line))
      found = found || (line.starts_with(c.address) && line.find(c.status) != std::string::npos);
    EXPECT_TRUE(found) << c.address << c.status << " in\n" << log;
  }
  EXPECT_EQ(log.find(id), std::string::npos) << log;
  EXPECT_EQ(log.find("segredo"), std::string::npos) << log;
}

}  // namespace

// The server over real HTTP on loopback: routing, files, compression, limits.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/rtl/open_files.h"
#include "platform/web/app/web_application.h"
#include "platform/web/http/compressor.h"
#include "platform/web/http/http_server.h"
#include "platform/web/http/static_files.h"
#include "platform/web/sessions/session_lock.h"
#include "tests/web/http_client.h"
#include "tests/web/test_screens.h"

namespace {

// Fixture that runs one WebApplication behind a live HttpServer on a loopback port for each test.
// app_ is declared before server_, so the application exists before the server can hand it a
// request and outlives the server when the fixture is torn down. The handler lambda captures this
// and forwards every parsed request to app_.Handle.
class HttpTest : public ::testing::Test {
 protected:
  HttpTest()
      : app_(TestSettings(), TestRegistrations()),
        server_(app_.Settings(), [this](const HttpRequest& r) { return app_.Handle(r); }) {}
  int Port() const { return server_.Port(); }

  WebApplication app_;
  HttpServer server_;
};

// A desktop browser's User-Agent string, sent with the requests below so the redirects they expect
// are seen by a desktop client.
constexpr const char* kDesktop = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/120.0";

TEST_F(HttpTest, EveryPathButTheMobileApplicationGoesToM) {
  HttpClient client(Port());
  // Each of these paths, including a query string and a path under /m that names nothing, must
  // answer 302 with a Location of exactly /m.
  for (const char* path : {"/", "/index.html/x", "/app", "/m/unknown", "/?desktop=1"}) {
    const ClientResponse r = client.Get(path, {{"User-Agent", kDesktop}});
    EXPECT_EQ(r.status, 302) << path;
    EXPECT_EQ(r.Header("location"), "/m") << path;
  }
  // Redirects must not open sessions: after five redirected requests the session count is still
  // zero.
  EXPECT_EQ(app_.Sessions().Count(), 0u);
}

// The first GET of /m must return the page and open exactly one session, whose id arrives in a
// cookie marked HttpOnly and SameSite=Strict.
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
  // The id is taken as the 32 characters after the first '=' of the cookie, and every one of them
  // must be a lowercase hex digit.
  const std::string id = cookie.substr(cookie.find('=') + 1, 32);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(app_.Sessions().Count(), 1u);
  // The script and style sheet the page names must also be served, on the same kept-alive
  // connection.
  for (const char* file : {"/m/tramonda.js", "/m/tramonda.css"})
    EXPECT_EQ(client.Get(file).status, 200) << file;
}

// Each case pairs a path with the status it must get: named pictures are served, while traversal
// in plain or percent-encoded form, doubled slashes, hidden names, an encoded NUL and any script
// module that is not a plain lowercase name directly under /m/js/ all answer 404.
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
  // The failing path is printed with each mismatch, so one failed case does not hide the others.
  for (const Case& c : cases) EXPECT_EQ(client.Get(c.path).status, c.status) << c.path;
  // A module is read afresh after an update, as the script that imports it is.
  EXPECT_EQ(client.Get("/m/js/connection.js").Header("cache-control"), "no-cache");
}

// Without Accept-Encoding the script goes out uncompressed; its body is the reference that every
// compressed answer must inflate back to.
TEST_F(HttpTest, AnswersAreCompressedWhenTheBrowserAcceptsIt) {
  HttpClient client(Port());
  const ClientResponse plain = client.Get("/m/tramonda.js");
  ASSERT_EQ(plain.status, 200);
  EXPECT_EQ(plain.Header("content-encoding"), "");
  // The four Accept-Encoding values cover gzip alone, deflate alone, br preferred over gzip (br is
  // never used, so gzip must be picked), and gzip refused with q=0 beside deflate (so deflate must
  // be picked). Each answer must name an encoding, be smaller than the plain body, and inflate to
  // it.
  for (const char* encoding : {"gzip", "deflate", "br, gzip;q=0.8", "gzip;q=0, deflate"}) {
    const ClientResponse r = client.Get("/m/tramonda.js", {{"Accept-Encoding", encoding}});
    EXPECT_NE(r.Header("content-encoding"), "") << encoding;
    EXPECT_LT(r.body.size(), plain.body.size()) << encoding;
    EXPECT_EQ(Inflate(r.body), plain.body) << encoding;
  }
  // When br is the only encoding offered, the answer must go out uncompressed with no
  // Content-Encoding.
  EXPECT_EQ(client.Get("/m/tramonda.js", {{"Accept-Encoding", "br"}}).Header("content-encoding"),
            "");
}

// Checks StaticFiles without a server: a file is read on its first Find and kept in memory, with
// compressed forms that are built once and shared by later finds.
TEST(StaticFilesInMemory, AFileIsReadOnceAndKeptWithItsCompressedForms) {
  // The directory name carries the process id, so test runs in parallel processes do not write
  // into the same directory.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tramonda-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  // Two thousand identical bytes always compress well, so compressed forms are worth keeping for
  // this body.
  const std::string text(2000, 'a');
  std::ofstream(root / "served.txt") << text;
  std::ofstream(root / "unread.txt") << text;
  // Both files exist when StaticFiles is built. Only served.txt is looked up before the two are
  // deleted.
  const StaticFiles files(root);
  const auto first = files.Find("served.txt");
  ASSERT_TRUE(first && first->compressedForms);
  std::filesystem::remove(root / "served.txt");  // later requests need no disk
  std::filesystem::remove(root / "unread.txt");
  // served.txt is gone from disk, so this Find can only succeed from what the first Find kept.
  const auto again = files.Find("served.txt");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, text);
  // Both finds share the same compressedForms object, not merely equal ones.
  EXPECT_EQ(again->compressedForms, first->compressedForms);
  for (ContentEncoding encoding : {ContentEncoding::Gzip, ContentEncoding::Deflate}) {
    const std::string& compressed = again->compressedForms->Get(again->body, encoding);
    // Get must return a reference to the same stored string each time, so comparing addresses
    // proves each encoding was compressed only once.
    EXPECT_EQ(&first->compressedForms->Get(first->body, encoding), &compressed);  // made once
    EXPECT_EQ(Inflate(compressed), text);
  }
  // unread.txt was on disk when StaticFiles was built but was deleted before its first lookup, so
  // it is not found: files are not loaded up front.
  EXPECT_FALSE(files.Find("unread.txt"));
  std::filesystem::remove_all(root);
}

// A body one byte over maxBodyBytes must be refused with 413, and a new connection must still be
// served afterwards, so the refusal did not bring the server down.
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
  // Keeps only the name=value part of Set-Cookie (everything before the first ';') for sending
  // back in a Cookie header.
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
  // Answers of every kind (page, file, redirect, 404, 410 and 405) must carry the same security
  // headers and CSP directives. SCOPED_TRACE tags each failure with its path.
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
  // The page is fetched again with its own cookie, and the nonce is read from its inline style
  // element.
  const size_t at = again.body.find("<style nonce=\"");
  ASSERT_NE(at, std::string::npos);
  // 14 is the length of the opening text <style nonce=", so the nonce runs from just after it up
  // to the next double quote, and it must be 32 characters long.
  const std::string nonce = again.body.substr(at + 14, again.body.find('"', at + 14) - at - 14);
  EXPECT_EQ(nonce.size(), 32u);
  // The CSP must allow styles from the site itself plus exactly this nonce, and must never contain
  // unsafe-inline.
  EXPECT_NE(again.Header("content-security-policy").find("style-src 'self' 'nonce-" + nonce + "'"),
            std::string::npos);
  EXPECT_EQ(again.Header("content-security-policy").find("unsafe-inline"), std::string::npos);
}

// A request line that is not HTTP gets 400. An event posted with no session gets 410. A GET to the
// event path and a DELETE of /m each get 405.
TEST_F(HttpTest, JunkRequestsGetClearAnswers) {
  HttpClient client(Port());
  EXPECT_EQ(client.Raw("NOT HTTP AT ALL\r\n\r\n").status, 400);
  HttpClient events(Port());
  EXPECT_EQ(events.Send("POST", "/m/event", {}, "{}").status, 410);  // no session
  EXPECT_EQ(events.Get("/m/event").status, 405);
  EXPECT_EQ(events.Send("DELETE", "/m", {}).status, 405);
}

// Only a single, final "chunked" says where a request's body ends: any other
// list of transfer codings is refused, and the connection closed, so what
// follows is never taken for a request of its own.
TEST_F(HttpTest, ATransferCodingOtherThanOneChunkedIsRefusedAndTheConnectionClosed) {
  // One chunk of 5 bytes followed by the zero-length last chunk. The test reuses this body under
  // each Transfer-Encoding value below.
  const std::string body = "5\r\n{}{}{\r\n0\r\n\r\n";
  // The six values that must be refused: identity after chunked, identity alone, another coding
  // before chunked, chunked listed twice in one header, chunked sent in two headers, and a list
  // with an empty element in front.
  for (const char* codings :
       {"Transfer-Encoding: chunked, identity", "Transfer-Encoding: identity",
        "Transfer-Encoding: gzip, chunked", "Transfer-Encoding: chunked, chunked",
        "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked", "Transfer-Encoding: ,chunked"}) {
    SCOPED_TRACE(codings);
    HttpClient client(Port());
    const ClientResponse r = client.Raw(std::string("POST /m/event HTTP/1.1\r\nHost: x\r\n") +
                                        codings + "\r\n\r\n" + body);
    EXPECT_EQ(r.status, 400);
    // After each refusal the server must also announce Connection: close, since it cannot tell
    // where that request's body ends.
    EXPECT_EQ(r.Header("connection"), "close");
  }
  HttpClient chunked(Port());
  // A single chunked coding is accepted even with odd capitals and extra whitespace around it. The
  // body is read whole, and the answer is 410 only because there is no session.
  const ClientResponse once = chunked.Raw(
      "POST /m/event HTTP/1.1\r\nHost: x\r\nTransfer-Encoding:  Chunked \r\n\r\n" + body);
  EXPECT_EQ(once.status, 410);  // whole, though of no session
  // The same connection then serves another request, so the chunked body was consumed exactly and
  // left no stray bytes behind.
  EXPECT_EQ(chunked.Get("/").status, 302);  // and the connection goes on
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polls done every 5 ms until it returns true or the limit (10 s by default) passes. It checks
// once more after the deadline, so a condition that becomes true at the very end still counts.
template <class Predicate>
bool Eventually(Predicate done, milliseconds limit = milliseconds(10000)) {
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return done();
}

// Milliseconds elapsed since start, as a fraction, on the steady clock so that changes to the wall
// clock cannot skew it.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the value between the first '=' and the first ';' of Set-Cookie. For "s=abc; HttpOnly", eq
// is 1 and ';' is at 5, so 3 characters give "abc". With no ';' the count becomes huge and substr
// takes the rest of the string. With no '=' the result is empty.
std::string SessionIdOf(const ClientResponse& page) {
  const std::string cookie = page.Header("set-cookie");
  const size_t eq = cookie.find('=');
  return eq == std::string::npos ? "" : cookie.substr(eq + 1, cookie.find(';') - eq - 1);
}

// Sends the session id both in the cookie and in kSessionHeader. Connection: close makes each
// request give its connection back as soon as it is answered.
std::vector<std::pair<std::string, std::string>> SessionHeaders(const std::string& id) {
  return {{"Cookie", std::string(kSessionCookie) + "=" + id},
          {kSessionHeader, id},
          {"Content-Type", "application/json"},
          {"Connection", "close"}};
}

// Connections from these loopback addresses that send nothing, each opened
// again as soon as the server closes or refuses it.
class HeldPlaces {
 public:
  HeldPlaces(int port, int addresses, int each) {
    for (int a = 1; a <= addresses; ++a)
      for (int n = 0; n < each; ++n) slots_.push_back({"127.0.9." + std::to_string(a), nullptr});
    thread_ = std::thread([this, port] {
      while (!stop_) {
        for (Slot& slot : slots_) {
          // A client that has been answered has been closed or refused by the server. It is
          // dropped and counted, and the same slot reconnects in this same pass.
          if (slot.client && slot.client->Answered()) {
            slot.client.reset();
            ++reopened_;
          }
          if (slot.client) continue;
          auto client = std::make_unique<HttpClient>(port, slot.from);
          // A failed connect throws runtime_error. The slot then stays empty and is tried again on
          // the next pass, a millisecond later.
          try {
            client->SendPart("");  // connected, and nothing sent
            slot.client = std::move(client);
          } catch (const std::runtime_error&) {
          }
        }
        std::this_thread::sleep_for(milliseconds(1));
      }
    });
  }
  // Joins before the members are destroyed, so the thread never touches slots_ after they are
  // gone. Closing the clients in slots_ afterwards releases their places on the server.
  ~HeldPlaces() {
    stop_ = true;
    thread_.join();
  }
  int Reopened() const { return reopened_; }

 private:
  // A slot keeps its source address for every reconnection. A null client means the slot currently
  // has no connection.
  struct Slot {
    std::string from;
    std::unique_ptr<HttpClient> client;
  };
  std::vector<Slot> slots_;
  std::atomic<bool> stop_{false};
  std::atomic<int> reopened_{0};
  std::thread thread_;
};

// Holds the session's lock on a thread of its own, as a request being served does.
class HoldingTheSession {
 public:
  // The lambda runs on the new thread: it takes the session's lock, reports through held_, then
  // blocks until release_ is set. The constructor returns only after held_ is set, so the lock is
  // certain to be held from then on.
  explicit HoldingTheSession(std::shared_ptr<TUniSession> session)
      : thread_([this, session] {
          TSessionLock lock(*session);
          held_.set_value();
          release_.get_future().wait();
        }) {
    held_.get_future().wait();
  }
  // Setting release_ lets the thread return, which drops the lock, and the join waits for that.
  // The promises are declared before thread_, so they exist before the thread starts and are still
  // alive when it finishes.
  ~HoldingTheSession() {
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> held_, release_;
  std::thread thread_;
};

// With a cap of one connection, the kept-alive first client holds the only place. A second
// connection gets the 503 busy text, and the first connection keeps being served.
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

// At a 20 ms pause per byte, the request of about 2,040 bytes would take over 40 s to send, far
// beyond the 300 ms deadline. No single pause comes near the 5 s idle limit, so only the overall
// deadline can cut it.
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
  // The server answered 408 before the whole request was sent.
  EXPECT_LT(sent, request.size());
  // The cap is one connection, so this new connection being served proves the cut connection gave
  // back its place.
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

// The idle limit is 100 ms and the test sleeps 300 ms. With a cap of one, the next client is
// served only if the server closed the idle connection.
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
  // Both the client and server socket of each of the 1,280 connections are open in this one
  // process, so the test needs well over 2,560 descriptors.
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
      // Each sends part of a Host header and stops, leaving a request that is never complete.
      slow.back()->SendPart("GET / HTTP/1.1\r\nHost: loc");
    }
  // The waiter uses the default address, which holds none of the slow connections. It must be
  // served twice on one kept-alive connection.
  HttpClient waiter(server.Port());
  EXPECT_EQ(waiter.Get("/").status, 302);
  EXPECT_EQ(waiter.Get("/").status, 302);
  // Well under 64 threads while 1,280 requests are half-received: waiting for the rest of a
  // request must not hold a thread.
  EXPECT_LT(ThreadsOfThisProcess(), 64);
  // One more connection from an address already at its share is refused, even though the total cap
  // leaves room.
  HttpClient oneMore(server.Port(), "127.0.1.1");
  EXPECT_EQ(oneMore.Get("/").status, 503);  // its address holds its share already
  int answered = 0;
  for (const auto& client : slow) answered += client->Answered();
  EXPECT_EQ(answered, 0);  // each is still waiting for the rest of its request
}

// The headers arrive complete and announce a 2,000-byte body. That body, trickled at 20 ms per
// byte, must still be cut at the 300 ms deadline.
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

// The 1500 ms deadline leaves room for an 800 ms pause in the headers and another in the body.
// Both requests must complete, and the connection must stay open after each.
TEST(HttpConnections, ARequestThatTakesItsTimeIsServedWithinTheDeadlineAndCutAfterIt) {
  WebSettings settings = TestSettings();
  settings.requestDeadlineMs = 1500;  // beyond the half second after which a request is slow
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  HttpClient pausing(server.Port());
  pausing.SendPart("GET / HTTP/1.1\r\nHo");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // The rest of the Host header completes the request begun before the pause.
  EXPECT_EQ(pausing.Raw("st: localhost\r\n\r\n").status, 302);
  EXPECT_EQ(pausing.Get("/").status, 302);  // kept alive after its slow request
  // The body is announced as 2 bytes, but only "{" is sent before the pause. The closing "}"
  // arrives after it.
  pausing.SendPart("POST /m/event HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\n{");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(pausing.Raw("}").status, 410);  // whole, though no session of its own
  HttpClient slow(server.Port());
  std::size_t sent = 0;
  const std::string request =
      "GET / HTTP/1.1\r\nHost: localhost\r\nX-Pad: " + std::string(2000, 'a') +
      "\r\n\r\n";  // 40 s at this pace
  // On a fresh connection, a request that would take over 40 s is still cut at 1500 ms.
  EXPECT_EQ(slow.Trickle(request, 20, sent).status, 408);
  EXPECT_LT(sent, request.size());
}

// Logging is switched on with one connection per address. Every outcome below comes from its own
// address, so each can be matched to one log line.
TEST(HttpConnections, EveryRequestAndRefusalIsLoggedWithItsAddressAndNoSecret) {
  WebSettings settings = TestSettings();
  settings.logRequests = true;
  settings.requestDeadlineMs = 300;
  settings.maxConnectionsPerAddress = 1;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  // Standard error is captured from here until GetCapturedStderr, so only what these requests
  // produce is searched.
  testing::internal::CaptureStderr();
  HttpClient page(server.Port(), "127.0.0.3");
  // The query value and the event's form value use the same text. The log must contain neither,
  // nor the session id.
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
  // The header line of 2,000 'a' is never ended, so the 300 ms deadline cuts it.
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
  // Each case must match some line that starts with its address and contains its status with a
  // space on either side.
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

// Eighty addresses holding 125 idle connections each, scaled down: four
// addresses hold every place with connections that send nothing, and open
// again each one the server closes. A signed-in waiter's taps, each on a new
// connection, and a new waiter's page take the places of theirs.
TEST(HttpConnections, AddressesThatHoldEveryPlaceGiveWayToOneThatHoldsFew) {
  WebSettings settings = TestSettings();
  settings.maxConnections = 60;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  HttpClient page(server.Port());
  const std::string id = SessionIdOf(page.Get("/m", {{"Connection", "close"}}));
  ASSERT_FALSE(id.empty());
  HeldPlaces attack(server.Port(), 4, 16);  // more than the places: some are refused
  // Reopened() turns positive only after the server has refused or closed one of the held
  // connections, which means every place has been taken.
  ASSERT_TRUE(Eventually([&] { return attack.Reopened() > 0; }));  // every place is taken
  std::this_thread::sleep_for(milliseconds(200));
  int served = 0;
  // Fifty taps, each on a new connection carrying the session. At most one of them may go
  // unserved.
  for (int i = 0; i < 50; ++i) {
    HttpClient tap(server.Port());
    served += tap.Get("/m/state", SessionHeaders(id)).status == 200;
  }
  EXPECT_GE(served, 49);
  // A page from an address that holds no connection must still be served while the held
  // connections are in place.
  HttpClient newcomer(server.Port(), "127.0.0.9");
  EXPECT_EQ(newcomer.Get("/m").status, 200);
}

// A new session's page waits out its create handler's wait on a timer: no
// handler thread waits meanwhile (a file asked for during the wait is served
// before any page), and no page goes out sooner; twenty pages over two
// threads take one wait, not ten.
TEST(HttpConnections, PagesGivenForLaterHoldNoHandlerThread) {
  WebSettings settings = TestSettings();
  settings.handlerThreads = 2;
  // TestKnobs::createWaitMs is shared by every test in this process, so it is set back to 0 at the
  // end.
  TestKnobs::createWaitMs = 1000;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  std::vector<std::future<std::pair<int, double>>> pages;
  for (int i = 0; i < 20; ++i)
    pages.push_back(std::async(std::launch::async, [&server, i] {
      HttpClient client(server.Port(), "127.0.7." + std::to_string(i + 1));
      const auto sent = Clock::now();
      const int status = client.Get("/m").status;
      return std::pair(status, MsSince(sent));
    }));
  // All twenty sessions exist once their create handlers have started waiting.
  ASSERT_TRUE(Eventually([&] { return app.Sessions().Count() == 20; }));
  HttpClient file(server.Port());
  EXPECT_EQ(file.Get("/m/tramonda.js").status, 200);
  // The file was served while every page was still pending: a zero wait_for on each page reports
  // timeout, not ready.
  for (auto& page : pages)
    EXPECT_EQ(page.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  for (auto& page : pages) {
    const auto [status, ms] = page.get();
    EXPECT_EQ(status, 200);
    // Allows 1 ms below the 1000 ms wait for the timer's rounding.
    EXPECT_GE(ms, 999.0);
    EXPECT_LT(ms, 5000.0);
  }
  TestKnobs::createWaitMs = 0;
}

TEST(HttpConnections, AnAnswerHeldForLaterEndsWhenTheServerStops) {
  WebSettings settings = TestSettings();
  // A 20 s wait in session creation. The page's answer is still held for later when the server
  // stops.
  TestKnobs::createWaitMs = 20000;
  WebApplication app(settings, TestRegistrations());
  auto server =
      std::make_unique<HttpServer>(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  HttpClient client(server->Port());
  client.SendPart("GET /m HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(Eventually([&] { return app.Sessions().Count() == 1; }));
  std::this_thread::sleep_for(milliseconds(50));
  const auto stopping = Clock::now();
  // Stop must take under a second despite the pending wait, and the client must have received an
  // answer or a close by then.
  server->Stop();
  EXPECT_LT(MsSince(stopping), 1000.0);
  EXPECT_TRUE(client.Answered());
  TestKnobs::createWaitMs = 0;
}

// Sixteen addresses' page loops, scaled down: eight addresses with six loops
// each keep opening new sessions' pages, each waiting 1 s, more than the
// places of create handlers. New waiters' pages are served within 5 s.
TEST(HttpConnections, PageLoopsFromManyAddressesLeaveNewWaitersTheirPages) {
  WebSettings settings = TestSettings();
  settings.maxSessionsCreating = 20;
  settings.handlerThreads = 32;
  TestKnobs::createWaitMs = 1000;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  std::atomic<bool> stop{false};
  std::vector<std::thread> loops;
  for (int i = 0; i < 48; ++i)
    loops.emplace_back([&, i] {
      HttpClient client(server.Port(), "127.0.5." + std::to_string(1 + i % 8));
      // A refused or closed connection throws. The loop catches that and tries again with the same
      // client until stop is set.
      while (!stop) try {
          client.Get("/m");
        } catch (const std::runtime_error&) {
        }
    });
  // Lets the loops fill every creation place before the waiters arrive.
  std::this_thread::sleep_for(milliseconds(1500));
  std::vector<std::future<std::pair<int, double>>> waiters;
  for (int i = 0; i < 10; ++i)
    waiters.push_back(std::async(std::launch::async, [&server, i] {
      HttpClient client(server.Port(), "127.0.6." + std::to_string(i + 1));
      const auto sent = Clock::now();
      const int status = client.Get("/m").status;
      return std::pair(status, MsSince(sent));
    }));
  int served = 0;
  for (auto& waiter : waiters) {
    const auto [status, ms] = waiter.get();
    served += status == 200 && ms < 5000.0;
    // Every waiter takes at least the 1 s creation wait, whether or not it was served in time.
    EXPECT_GE(ms, 999.0);
  }
  stop = true;
  for (std::thread& t : loops) t.join();
  // Nine of the ten waiters must have received 200 in under 5 s.
  EXPECT_GE(served, 9);
  TestKnobs::createWaitMs = 0;
}

// Requests piled on one session: one is with a handler (waiting for the
// session, held here), two wait their turn holding no thread, and the rest are
// answered busy at once; another session's requests go on meanwhile.
TEST(HttpConnections, RequestsPiledOnOneSessionWaitTwoAtATimeAndTheRestAreBusy) {
  WebSettings settings = TestSettings();
  settings.handlerThreads = 4;
  WebApplication app(settings, TestRegistrations());
  // Unlike the other tests, this server is also given app.LineOf alongside the handler.
  HttpServer server(
      settings, [&app](const HttpRequest& r) { return app.Handle(r); },
      [&app](const HttpRequest& r) { return app.LineOf(r); });
  HttpClient strangerPage(server.Port(), "127.0.8.1");
  const std::string stranger = SessionIdOf(strangerPage.Get("/m"));
  HttpClient waiterPage(server.Port(), "127.0.0.2");
  const std::string waiter = SessionIdOf(waiterPage.Get("/m"));
  // A body of about 4 KB with seq 0, sent with the session of the page opened from 127.0.8.1. The
  // expected 409s call these events stale.
  const std::string body = R"({"seq":0,"pad":")" + std::string(4000, 'x') + R"("})";
  std::string stale = "POST /m/event HTTP/1.1\r\nHost: x\r\n";
  for (const auto& [name, value] : SessionHeaders(stranger)) stale += name + ": " + value + "\r\n";
  stale += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  const auto answered = [](const std::vector<std::unique_ptr<HttpClient>>& clients) {
    int n = 0;
    for (const auto& client : clients) n += client->Answered();
    return n;
  };
  std::vector<std::unique_ptr<HttpClient>> pile;
  std::future<int> tap;
  {
    HoldingTheSession held(app.Sessions().Find(stranger));
    for (int i = 0; i < 40; ++i) {
      pile.push_back(std::make_unique<HttpClient>(server.Port(), "127.0.8." + std::to_string(2 + i % 4)));
      pile.back()->SendPart(stale);
    }
    // The first 37 answers are awaited; after a further 200 ms the count must still be exactly 37.
    // One request is with a handler and two are waiting their turn.
    EXPECT_TRUE(Eventually([&] { return answered(pile) >= 37; }));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(answered(pile), 37);
    // During the pile, a request for the waiter's session must be answered within 3 s, showing
    // that the pile does not block other sessions.
    tap = std::async(std::launch::async, [&] {
      HttpClient client(server.Port(), "127.0.0.2");
      return client.Get("/m/state", SessionHeaders(waiter)).status;
    });
    ASSERT_EQ(tap.wait_for(std::chrono::seconds(3)), std::future_status::ready)
        << "another session's request waited for this one";
    EXPECT_EQ(tap.get(), 200);
  }
  int busy = 0, refused = 0;
  for (const auto& client : pile) {
    // Raw sends nothing and collects each pile client's answer: 37 busy answers plus 3 conflicts,
    // which must add up to all 40.
    const int status = client->Raw("").status;
    busy += status == 503;
    refused += status == 409;
  }
  EXPECT_EQ(busy, 37);
  EXPECT_EQ(refused, 3);  // the stale events, in their turn
}

// Nothing unprintable that a client sends reaches the log, and refusals of one
// kind from one address are summed to about a line a second.
TEST(HttpConnections, TheLogEscapesWhatIsNotPrintableAndSumsRepeatedRefusals) {
  WebSettings settings = TestSettings();
  settings.logRequests = true;
  settings.maxConnectionsPerAddress = 1;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  testing::internal::CaptureStderr();
  // The first path mixes multi-byte sequences with a lone byte, and the second carries an escape
  // sequence. The log must show these bytes escaped, never raw.
  HttpClient odd(server.Port(), "127.0.0.3");
  odd.Raw("GET /files/a\xc2\x85" "b\x9b" "c\xe2\x80\xae" "d.txt HTTP/1.1\r\nHost: x\r\n\r\n");
  odd.Raw("GET /files/\x1b[2J HTTP/1.1\r\nHost: x\r\n\r\n");
  HttpClient holder(server.Port(), "127.0.0.4");
  EXPECT_EQ(holder.Get("/").status, 302);  // holds that address's one place
  for (int i = 0; i < 200; ++i) {
    HttpClient refused(server.Port(), "127.0.0.4");
    EXPECT_EQ(refused.Get("/").status, 503);
  }
  // Waits 2.1 s so that the summed count of refusals is written before the log is read.
  std::this_thread::sleep_for(milliseconds(2100));  // its second is over: the count is written
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("/files/a\\u0085b\\x9Bc\\u202Ed.txt"), std::string::npos) << log;
  // Every byte must be a printable one of at least 0x20 but not 0x7F, or a newline. Bytes of 0x80
  // and above pass this check, which is why the finds below look for the raw sequences separately.
  for (unsigned char c : log) EXPECT_TRUE((c >= 0x20 && c != 0x7F) || c == '\n') << int(c);
  EXPECT_EQ(log.find("\xc2\x85"), std::string::npos);
  EXPECT_EQ(log.find("\xe2\x80\xae"), std::string::npos);
  EXPECT_EQ(log.find("\x9b"), std::string::npos);
  std::istringstream lines(log);
  std::string line;
  int refusalLines = 0, refusals = 0;
  const std::regex counted("^127\\.0\\.0\\.4 refused 503 [a-z ]+( x([0-9]+))?$");
  for (std::smatch m; std::getline(lines, line);)
    if (std::regex_match(line, m, counted)) {
      ++refusalLines;
      refusals += m[2].matched ? std::stoi(m[2]) : 1;
    }
  EXPECT_EQ(refusals, 200) << log;
  // 200 refusals in roughly two seconds must be summed into at most three lines.
  EXPECT_LE(refusalLines, 3) << log;
}

// With an open-files limit below the connection cap, the cap is lowered to
// what the limit allows, and the server says so; at the cap a new connection
// is refused or takes an idle one's place at once, instead of waiting in the
// queue for a file to come free. The idle connections come from a process of
// their own, as from machines of their own.
void ServeUnderALowOpenFilesLimit() {
  // toClients carries the server's port to the forked process and later the go-ahead to exit.
  // fromClients carries that process's report that all 500 connections are open. Each failed step
  // exits with its own code from 10 to 17.
  int toClients[2], fromClients[2];
  if (::pipe(toClients) != 0 || ::pipe(fromClients) != 0) std::_Exit(10);
  const pid_t clients = ::fork();
  if (clients == 0) {
    int port = 0;
    if (::read(toClients[0], &port, sizeof port) != sizeof port) std::_Exit(11);
    std::vector<std::unique_ptr<HttpClient>> idle;
    for (int i = 0; i < 500; ++i) {
      idle.push_back(std::make_unique<HttpClient>(port, "127.0.10." + std::to_string(1 + i % 5)));
      idle.back()->SendPart("");
    }
    char done = 1;
    if (::write(fromClients[1], &done, 1) != 1 || ::read(toClients[0], &done, 1) != 1)
      std::_Exit(12);
    std::_Exit(0);
  }
  // The limit is set after the fork, so only this process is held to 400 descriptors. The process
  // holding the idle connections keeps its own limit.
  const rlimit limit{400, 400};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(13);
  WebSettings settings = TestSettings();
  settings.maxConnections = 10000;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  // With a file limit of 400, the requested cap of 10000 must come down to 200, the figure the
  // death test's expected message also states.
  if (server.MaxConnections() != 200) std::_Exit(14);
  const int port = server.Port();
  char done = 0;
  if (::write(toClients[1], &port, sizeof port) != sizeof port ||
      ::read(fromClients[0], &done, 1) != 1)
    std::_Exit(15);
  // Gives the server time to take in the idle connections before the tap arrives.
  std::this_thread::sleep_for(milliseconds(300));
  HttpClient tap(port);
  const auto sent = Clock::now();
  const int status = tap.Get("/").status;
  const double ms = MsSince(sent);
  // The result goes to standard error, so a failed run shows the tap's status and time.
  std::fprintf(stderr, "tap %d in %.0f ms\n", status, ms);
  if (::write(toClients[1], &done, 1) != 1) std::_Exit(16);
  ::waitpid(clients, nullptr, 0);
  // Succeeds only if the tap got 302 in under a second at the cap, instead of waiting behind the
  // idle connections.
  std::_Exit(status == 302 && ms < 1000 ? 0 : 17);
}

TEST(HttpConnectionsDeathTest, AnOpenFilesLimitBelowTheCapLowersItAndTapsAreServedAtOnce) {
  // The threadsafe style runs the death test in a freshly started copy of the test program. The
  // fork and the lowered file limit therefore happen in that copy and do not affect the rest of
  // the test run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ServeUnderALowOpenFilesLimit(), testing::ExitedWithCode(0),
              "open files limit 400: the connection cap is lowered from 10000 to 200");
}

}  // namespace

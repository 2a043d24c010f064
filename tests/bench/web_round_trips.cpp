// The web layer over HTTP on loopback, as ratios against a static file served
// by the same server in the same run:
//   - event round trips of 200 sessions: throughput, p50 and p99;
//   - p99 of those events while 20 sessions are being created (2 s wait each);
//   - memory per idle session.
// Run by hand: build-*/tests/web/web_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"
#include "tests/web/http_client.h"
#include "tests/web/test_screens.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The 200 sessions split evenly over the 8 threads, 25 browsers each, so no browser is shared
// between threads. Each measured run is 8 × 2500 = 20000 requests.
constexpr int kSessions = 200;
constexpr int kThreads = 8;
constexpr int kRequestsPerThread = 2500;

// Requests ask for gzip, so a response that names any content encoding is inflated before parsing.
// One without that header is used as it came.
std::string Body(const ClientResponse& r) {
  return r.Header("content-encoding").empty() ? r.body : Inflate(r.body);
}

struct Browser {
  std::unique_ptr<HttpClient> client;
  std::string id;
  int seq = 0;
  int menu = 0;

  // The session id travels both as the session cookie and as kSessionHeader on every request Open
  // makes after the first page.
  std::vector<std::pair<std::string, std::string>> Headers() const {
    return {{"Cookie", std::string(kSessionCookie) + "=" + id},
            {kSessionHeader, id},
            {"Accept-Encoding", "gzip"},
            {"Content-Type", "application/json"}};
  }
  // seq is incremented before sending, so a browser's first event carries 1. Any status other than
  // 200 throws, which ends the whole benchmark.
  json Event(int form, const std::string& control) {
    const json e = {{"seq", ++seq}, {"form", form}, {"control", control}, {"event", "click"}};
    const ClientResponse r = client->Send("POST", "/m/event", Headers(), e.dump());
    if (r.status != 200) throw std::runtime_error("event answered " + std::to_string(r.status));
    return json::parse(Body(r));
  }
};

// The id is the 32 characters after the first '=' of the set-cookie header. The menu's form number
// is taken as the one after the sign-in form, the first entry of the state's stack.
Browser Open(int port) {
  Browser b;
  b.client = std::make_unique<HttpClient>(port);
  const ClientResponse page = b.client->Get("/m");
  const std::string cookie = page.Header("set-cookie");
  b.id = cookie.substr(cookie.find('=') + 1, 32);
  const json state = json::parse(Body(b.client->Get("/m/state", b.Headers())));
  const int login = state["stack"][0].get<int>();
  b.Event(login, "btMenu");  // the menu over the sign-in screen
  b.menu = login + 1;
  return b;
}

struct Run {
  double perSecond;
  double p50us, p99us;
};

// kThreads threads, each doing its share of requests; latencies of every request.
Run Measure(int threads, int perThread, const std::function<void(int thread, int i)>& request) {
  // Each thread appends only to its own vector, so the latencies need no lock. They are merged
  // after every thread has joined.
  std::vector<std::vector<double>> latencies(threads);
  const auto start = Clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) {
        const auto before = Clock::now();
        request(t, i);
        latencies[t].push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - before).count());
      }
    });
  for (auto& w : workers) w.join();
  // The elapsed time runs from before the first thread starts until the last one joins.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  // p50 and p99 are indexes into the sorted samples. With 20000 samples they are 10000 and 19800;
  // with 2000 they are 1000 and 1980. Throughput is samples per wall-clock second.
  return {all.size() / seconds, all[all.size() / 2], all[all.size() * 99 / 100]};
}

// The second field of statm is the resident page count, converted here to KiB. If the file cannot
// be read, the result stays 0.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE) / 1024;
}

}  // namespace

int main() {
  WebSettings settings = TestSettings();
  // The cap is raised so the 200 browsers, the 20 newcomers, the 1000 idle sessions and the last
  // page all fit.
  settings.maxSessions = 10000;
  settings.maxSignInSessionsPerAddress = 0;  // every phone comes from the loopback address
  settings.maxConnectionsPerAddress = settings.maxConnections;
  WebApplication app(settings, TestRegistrations());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  const int port = server.Port();

  std::vector<Browser> browsers;
  // All sessions are opened one after another, before any measurement starts.
  for (int i = 0; i < kSessions; ++i) browsers.push_back(Open(port));

  std::vector<std::unique_ptr<HttpClient>> fileClients;
  // One client per thread for the baseline, indexed by the thread number passed to the request.
  for (int t = 0; t < kThreads; ++t) fileClients.push_back(std::make_unique<HttpClient>(port));
  const Run file = Measure(kThreads, kRequestsPerThread, [&](int t, int) {
    if (fileClients[t]->Get("/m/tramonda.css", {{"Accept-Encoding", "gzip"}}).status != 200)
      throw std::runtime_error("file request failed");
  });
  const int perThread = kSessions / kThreads;
  auto event = [&](int t, int i) {
    // Thread t cycles through its own 25 browsers. For example, t = 1 and i = 27 gives browser 25
    // + 2 = 27, so a Browser's seq and client are only touched by one thread.
    Browser& b = browsers[t * perThread + i % perThread];
    b.Event(b.menu, "btDeNovo");  // shown again: its show handler rewrites a label
  };
  const Run events = Measure(kThreads, kRequestsPerThread, event);

  std::printf("baseline: static file %.0f/s, p50 %.0f us, p99 %.0f us\n", file.perSecond,
              file.p50us, file.p99us);
  std::printf("events of %d sessions: %.0f/s, p50 %.0f us, p99 %.0f us\n", kSessions,
              events.perSecond, events.p50us, events.p99us);
  std::printf("  ratio to the file: throughput %.2fx, p50 %.2fx, p99 %.2fx\n",
              events.perSecond / file.perSecond, events.p50us / file.p50us,
              events.p99us / file.p99us);

  // The wait stays at 2000 ms while the newcomers request /m and is set back to 0 only after they
  // join. The measurement at 148 runs alongside them.
  TestKnobs::createWaitMs = 2000;
  std::vector<std::thread> newcomers;
  for (int i = 0; i < 20; ++i)
    newcomers.emplace_back([port] {
      HttpClient c(port);
      c.Get("/m");
    });
  // 250 per thread gives 2000 events, enough samples for a p99 index of 1980.
  const Run during = Measure(kThreads, 250, event);
  for (auto& n : newcomers) n.join();
  TestKnobs::createWaitMs = 0;
  std::printf(
      "events while 20 sessions are created: p99 %.0f us (%.2fx the file's, %.2fx the quiet "
      "events')\n",
      during.p99us, during.p99us / file.p99us, during.p99us / events.p99us);

  // Resident memory is read before and after 1000 sessions are opened. Each opening client is
  // destroyed right after its one request, and the growth is divided by kIdle.
  const long before = ResidentKb();
  constexpr int kIdle = 1000;
  for (int i = 0; i < kIdle; ++i) {
    HttpClient c(port);
    c.Get("/m");
  }
  const double perSession = double(ResidentKb() - before) / kIdle;
  const std::string page = HttpClient(port).Get("/m").body;
  // perSession is in KiB, so it is multiplied by 1024 to compare it with the page size in bytes.
  std::printf("memory per idle session: %.1f KiB (%.1fx the page's %zu bytes)\n", perSession,
              perSession * 1024 / page.size(), page.size());
  return 0;
}

// 200 waiters at once over HTTP on loopback, each on a table of its own, the
// whole road (sign in, open the table, three items and an add-on, review,
// confirm), with the 2 s wait of every new session kept. Prints the p99 of
// the events other than sign-in against the same road walked by one waiter
// alone in the same run, and checks every order was booked exactly once.
// Run by hand: waiters_at_once_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/app/registry.h"
#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"
#include "tests/bench/http_waiter.h"
#include "tests/bench/working_folder.h"
#include "tests/support/database/test_database.h"

namespace {

constexpr int kWaiters = 200;
constexpr int kAloneRounds = 10;
constexpr int kRowsPerOrder = 4;

// The table keypad takes numbers up to 150, compared as typed text: "7",
// "07" and "007" are three tables.
std::string Table(int n) { return n <= 150 ? std::to_string(n) : "0" + std::to_string(n - 150); }

// Walks the road for one table; returns the waiter's event times.
std::vector<double> Road(int port, const std::string& mesa, int& busyPages) {
  HttpWaiter w(port);
  busyPages = w.BusyPages();
  w.SignInAndOpenTable(mesa);
  w.OrderAndConfirm({{"LANCHES", "X-BURGUER"},
                     {"ADICIONAIS", "ADIC BACON"},
                     {"PORÇÕES", "BATATA FRITA"},
                     {"PRATOS EXECUTIVOS", "FILÉ À PARMEGIANA"}});
  return w.EventMs();
}

double P99(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

}  // namespace

int main() {
  TestDatabase db(TestDatabase::kDemo);
  const WorkingFolder folder("waiters-at-once-bench", db.Path());
  WebSettings settings = BenchSettings();
  PhonesBehindOneAddress(settings);
  settings.maxConnectionsPerAddress = settings.maxConnections;  // every phone is on loopback here
  WebApplication app(settings, RegisteredClasses());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });

  std::vector<double> alone;
  int busy = 0;
  for (int round = 1; round <= kAloneRounds; ++round) {  // tables "001" to "010"
    const std::vector<double> ms = Road(server.Port(), "0" + Table(round + 150), busy);
    alone.insert(alone.end(), ms.begin(), ms.end());
  }

  std::mutex mutex;
  std::vector<double> crowd;
  int busyPages = 0;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> waiters;
  for (int n = 1; n <= kWaiters; ++n)
    waiters.emplace_back([&, n] {
      int busyHere = 0;
      const std::vector<double> ms = Road(server.Port(), Table(n), busyHere);
      std::lock_guard lock(mutex);
      crowd.insert(crowd.end(), ms.begin(), ms.end());
      busyPages += busyHere;
    });
  for (std::thread& t : waiters) t.join();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const double p99Alone = P99(alone), p99Crowd = P99(crowd);
  std::printf("one waiter alone, %d roads    p99 %8.1f ms over %zu events\n", kAloneRounds,
              p99Alone, alone.size());
  std::printf("%d waiters at once            p99 %8.1f ms over %zu events\n", kWaiters, p99Crowd,
              crowd.size());
  std::printf("ratio %.2f (all roads done in %.1f s; %d busy pages loaded again)\n",
              p99Crowd / p99Alone, wall, busyPages);

  int wrong = 0;
  for (int n = 1; n <= kWaiters + kAloneRounds; ++n) {
    const std::string mesa = n <= kWaiters ? Table(n) : "0" + Table(n - kWaiters + 150);
    const TestDatabase::Params where = {{"mesa", mesa}};
    if (db.Count("mercespera", "where mesa = :mesa", where) != kRowsPerOrder ||
        db.Count("mercesperaweb", "where mesa = :mesa", where) != kRowsPerOrder ||
        db.Count("mercesperawebtemp", "where mesa = :mesa", where) != 0)
      ++wrong;
  }
  std::printf("orders booked exactly once: %d of %d\n", kWaiters + kAloneRounds - wrong,
              kWaiters + kAloneRounds);
  return wrong == 0 ? 0 : 1;
}

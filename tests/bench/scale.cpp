// Many signed-in waiter sessions held on one server (embedded demo database)
// while phones drive the order road over HTTP (the table keypad, its digits,
// confirm, a group, a search, back): events per second, p50 and p99 of every
// event and of the keypad's opening, against the p99 of a static file fetched
// by the same phones in the same run; memory per session with its attachment,
// our own heap beside it, and the same attachments made directly.
// Run by hand: scale_bench [sessions=1000] [phones=50] [rounds=20]
// (FIREBIRD=<root> picks the engine's mode, e.g. the demo's SuperClassic root).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/web/app/registry.h"
#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"
#include "tests/bench/http_waiter.h"
#include "tests/bench/memory.h"
#include "tests/bench/working_folder.h"
#include "tests/support/database/test_database.h"
#include "tests/web/http_client.h"

namespace {

// Latencies in microseconds, from many threads.
class Latencies {
 public:
  void Add(double us) {
    std::lock_guard lock(mutex_);
    all_.push_back(us);
  }
  double At(double fraction) {
    std::lock_guard lock(mutex_);
    if (all_.empty()) return 0;
    std::sort(all_.begin(), all_.end());
    return all_[std::min(all_.size() - 1, static_cast<size_t>(all_.size() * fraction))];
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return all_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<double> all_;
};

void SignIn(HttpWaiter& w) {
  w.Type("edtUsuario", "001");
  w.Type("edtLoja", "001");
  w.Type("edtSenha", "123");
  w.Tap("Entrar");
  if (w.Top() != "MainmForm") BenchFailure("sign-in ended on " + w.Top());
}

// The order road from the main menu and back; `step` names each event before it is sent.
void OrderRound(HttpWaiter& w, const std::string& mesa,
                const std::function<void(const char*)>& step = [](const char*) {}) {
  step("keypad opening");
  w.Tap("Pedidos");
  step("digit");
  for (char digit : mesa) w.Tap(std::string(1, digit));
  step("confirm");
  w.Tap("Confirmar");
  step("group");
  w.Tap("LANCHES");
  step("search");
  w.Change("edtPesquisa", "BURG");
  step("back");
  while (w.Top() != "MainmForm") w.Tap("Fechar");
}

template <class F>
void InThreads(int threads, int count, F work) {
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int i; (i = next++) < count;) work(i);
    });
  for (std::thread& t : pool) t.join();
}

// What an idle signed-in session holds of the engine: the attachment after sign-in's lookups.
std::unique_ptr<TFDConnection> AttachmentAsSignedIn(const std::string& database) {
  auto connection = std::make_unique<TFDConnection>();
  connection->Param("Database", database);
  connection->Param("User_Name", "SYSDBA");
  TFDQuery login(*connection, "qryLogin");
  login.SQL(
      "select cdcom,cdloja,nomecomis from comis where cdcom = cast(:c as varchar(8191))"
      " and cdloja = cast(:l as varchar(8191)) and senha = cast(:s as varchar(8191))");
  login.ParamByName("c").AsString("001");
  login.ParamByName("l").AsString("001");
  login.ParamByName("s").AsString("123");
  login.Open();
  TFDQuery store(*connection, "qryFilial");
  store.SQL("select * from loja where cdloja = cast(:l as varchar(8191))");
  store.ParamByName("l").AsString("001");
  store.Open();
  if (login.IsEmpty() || store.IsEmpty()) BenchFailure("the direct sign-in found nothing");
  return connection;
}

}  // namespace

int main(int argc, char** argv) {
  const int sessions = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int phones = argc > 2 ? std::atoi(argv[2]) : 50;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;
  setenv("TRAMONDA_SESSION_WAIT_MS", "0", 1);
  TestDatabase db(TestDatabase::kDemo);
  const WorkingFolder folder("scale-bench", db.Path());
  WebSettings settings = BenchSettings();
  PhonesBehindOneAddress(settings);
  settings.maxSessions = sessions + phones + 300;
  settings.maxSignInSessionsPerAddress = 0;  // every phone comes from the loopback address
  settings.maxConnections = std::max(settings.maxConnections, phones * 2 + 100);
  WebApplication app(settings, RegisteredClasses());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  const int port = server.Port();

  // The phones that drive the road, each with its table open.
  std::vector<std::unique_ptr<HttpWaiter>> drivers(phones);
  InThreads(phones, phones, [&](int i) {
    auto w = std::make_unique<HttpWaiter>(port);
    SignIn(*w);
    w->Tap("Abrir Mesas");
    for (char digit : std::to_string(i + 1)) w->Tap(std::string(1, digit));
    w->Tap("Confirmar");
    if (w->Messages() != std::vector<std::string>{"Mesa Aberta com Sucesso!"})
      BenchFailure("table " + std::to_string(i + 1) + " did not open");
    drivers[i] = std::move(w);
  });

  // The other sessions sign in and stay, half of them after one round of the
  // order screens; their phones go away, so the process holds only the server's side.
  const int idle = (sessions - phones) / 2, used = sessions - phones - idle;
  // A session that never signs in: the sign-in screen, no attachment.
  constexpr int kUnsigned = 200;
  const Memory beforeUnsigned = Measured();
  InThreads(phones, kUnsigned, [&](int) { HttpWaiter w(port); });
  const Memory unsignedSessions = Measured();
  const Memory beforeSessions = Measured();
  InThreads(phones, idle, [&](int) {
    HttpWaiter w(port);
    SignIn(w);
  });
  const Memory signedIn = Measured();
  InThreads(phones, used, [&](int i) {
    HttpWaiter w(port);
    SignIn(w);
    OrderRound(w, std::to_string(i % phones + 1));
  });
  const Memory ordered = Measured();

  Latencies events, files;
  std::map<std::string, Latencies> steps;
  for (const char* name : {"keypad opening", "digit", "confirm", "group", "search", "back"})
    steps[name];
  const auto roadStart = std::chrono::steady_clock::now();
  InThreads(phones, phones, [&](int i) {
    HttpWaiter& w = *drivers[i];
    HttpClient fileClient(port);
    // The waiter times each event; each step takes the events sent since the step before.
    Latencies* current = nullptr;
    size_t timed = w.EventMs().size();
    const auto take = [&] {
      for (; timed < w.EventMs().size(); ++timed) {
        events.Add(w.EventMs()[timed] * 1000);
        current->Add(w.EventMs()[timed] * 1000);
      }
    };
    for (int round = 0; round < rounds; ++round) {
      OrderRound(w, std::to_string(i + 1), [&](const char* name) {
        if (current) take();
        current = &steps.at(name);
      });
      take();
      const auto before = std::chrono::steady_clock::now();
      if (fileClient.Get("/m/tramonda.css", {{"Accept-Encoding", "gzip"}}).status != 200)
        BenchFailure("the static file failed");
      files.Add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before)
                    .count());
    }
  });
  const double roadSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - roadStart).count();

  std::vector<std::unique_ptr<TFDConnection>> direct;
  const Memory beforeDirect = Measured();
  for (int i = 0; i < idle; ++i) direct.push_back(AttachmentAsSignedIn(db.Path()));
  const Memory attachments = Measured();
  direct.clear();

  const double withAttachment = (signedIn.residentKb - beforeSessions.residentKb) / idle;
  const double heap = (signedIn.heapKb - beforeSessions.heapKb) / idle;
  const double attachment = (attachments.residentKb - beforeDirect.residentKb) / idle;
  const double orderedWith = (ordered.residentKb - signedIn.residentKb) / used;
  const double orderedHeap = (ordered.heapKb - signedIn.heapKb) / used;
  std::printf("engine root: %s\n", std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : "(system)");
  std::printf("sessions: %zu held (200 never signed in), %d phones driving %d rounds\n",
              app.Sessions().Count(), phones, rounds);
  std::printf("memory per session on the sign-in screen: %.0f kB, %.0f kB of our heap\n",
              (unsignedSessions.residentKb - beforeUnsigned.residentKb) / kUnsigned,
              (unsignedSessions.heapKb - beforeUnsigned.heapKb) / kUnsigned);
  std::printf("memory per signed-in session: %.0f kB with its attachment, %.0f kB of our heap\n",
              withAttachment, heap);
  std::printf("  after a round of the order screens: %.0f kB with it, %.0f kB of our heap\n",
              orderedWith, orderedHeap);
  std::printf("  the same attachment made directly: %.0f kB; beside it: %.0f kB\n", attachment,
              withAttachment - attachment);
  std::printf("  after the order screens, beyond that bare attachment: %.0f kB (its statements)\n",
              orderedWith - attachment);
  const double fileP99 = files.At(0.99);
  std::printf("events: %.0f/s; p50 %.1f ms, p99 %.1f ms (%.1fx the file's p99)\n",
              events.Count() / roadSeconds, events.At(0.5) / 1000, events.At(0.99) / 1000,
              events.At(0.99) / fileP99);
  for (auto& [name, step] : steps)
    std::printf("  %-15s p50 %6.1f ms, p99 %6.1f ms (%.1fx the file's p99)\n", name.c_str(),
                step.At(0.5) / 1000, step.At(0.99) / 1000, step.At(0.99) / fileP99);
  std::printf("keypad opening at p50: %.1fx a digit tap\n",
              steps.at("keypad opening").At(0.5) / steps.at("digit").At(0.5));
  std::printf("static file: p50 %.2f ms, p99 %.2f ms\n", files.At(0.5) / 1000, fileP99 / 1000);
  drivers.clear();
}

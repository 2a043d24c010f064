// Sign-in over HTTP on loopback against the embedded demo database: the tap
// on "Entrar" until the menu's answer (connecting included), as a ratio to
// the same connect and the two lookups done directly through platform/data;
// one at a time, then 50 at once; 1,000 phones signing in as one waiter at
// once, each from an address of its own, under the failed sign-ins' usual
// rules, against the same 1,000 one after another; and the memory of a
// session after one failed sign-in, against one that only shows the sign-in
// screen.
// Run by hand: build/tests/screens/sign_in_bench
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/web/app/registry.h"
#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"
#include "tests/bench/memory.h"
#include "tests/bench/working_folder.h"
#include "tests/support/database/test_database.h"
#include "tests/web/http_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
constexpr int kRounds = 200;
constexpr int kAtOnce = 50;
constexpr int kStrangers = 300;
constexpr int kOneCodeAtOnce = 1000;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A phone on the sign-in screen over HTTP: its own session, from its own address.
class SignInPhone {
 public:
  explicit SignInPhone(int port, std::string from = "127.0.0.1") : client_(port, std::move(from)) {
    const ClientResponse page = client_.Get("/m");
    const std::string cookie = page.Header("set-cookie");
    const std::string id =
        cookie.substr(cookie.find('=') + 1, cookie.find(';') - cookie.find('=') - 1);
    headers_ = {{"Cookie", std::string(kSessionCookie) + "=" + id},
                {kSessionHeader, id},
                {"Content-Type", "application/json"}};
    state_ = json::parse(client_.Get("/m/state", headers_).body);
  }
  // Taps "Entrar" as the demo waiter ANA with that password; the answer's body.
  std::string Enter(const std::string& password) {
    const int login = state_["stack"][0].get<int>();
    const json event = {{"seq", state_["seq"].get<int>() + 1},
                        {"form", login},
                        {"control", "UnimButton1"},
                        {"event", "click"},
                        {"values",
                         {{{"form", login}, {"control", "edtUsuario"}, {"value", "001"}},
                          {{"form", login}, {"control", "edtLoja"}, {"value", "001"}},
                          {{"form", login}, {"control", "edtSenha"}, {"value", password}}}}};
    const ClientResponse answer = client_.Send("POST", "/m/event", headers_, event.dump());
    return answer.status == 200 ? answer.body : "status " + std::to_string(answer.status);
  }

 private:
  HttpClient client_;
  std::vector<std::pair<std::string, std::string>> headers_;
  json state_;
};

bool SignedIn(const std::string& answer) { return answer.find("Garçom: ANA") != std::string::npos; }

// One new session on the sign-in screen; returns the time of the "Entrar"
// round trip with that password (one but the demo waiter's is refused).
double SignInOverHttp(int port, const std::string& password = "123") {
  SignInPhone phone(port);
  const auto before = Clock::now();
  const std::string answer = phone.Enter(password);
  const double us = Micros(Clock::now() - before);
  const bool expected = password == "123"
                            ? SignedIn(answer)
                            : answer.find("Usuário/Senha Invalida!") != std::string::npos;
  if (!expected) {
    std::fprintf(stderr, "sign-in failed: %s\n", answer.c_str());
    std::exit(1);
  }
  return us;
}

// The n-th phone's own loopback address.
std::string PhoneAddress(int n) {
  return "127.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

// 1,000 phones of one waiter code, each from an address of its own, on a
// server of their own: all at once (each on the sign-in screen first), or one
// after another. Milliseconds taken; `refused` counts those not signed in.
double OneCode(bool atOnce, int freeFailures, int& refused) {
  WebSettings settings = BenchSettings();
  settings.maxSessions = 2 * kOneCodeAtOnce;
  settings.maxConnections = 2 * kOneCodeAtOnce;
  settings.failedSignIns.freeFailures = freeFailures;
  WebApplication app(settings, RegisteredClasses());
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
  static int addresses = 0;  // each phone of the run its own

  std::vector<std::unique_ptr<SignInPhone>> phones;
  std::vector<std::string> answers(kOneCodeAtOnce);
  if (!atOnce) {
    const auto start = Clock::now();
    for (std::string& answer : answers)
      answer = SignInPhone(server.Port(), PhoneAddress(addresses++)).Enter("123");
    for (const std::string& answer : answers) refused += SignedIn(answer) ? 0 : 1;
    return Micros(Clock::now() - start) / 1000;
  }
  for (int i = 0; i < kOneCodeAtOnce; ++i)
    phones.push_back(std::make_unique<SignInPhone>(server.Port(), PhoneAddress(addresses++)));
  std::latch ready(kOneCodeAtOnce + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kOneCodeAtOnce; ++i)
    threads.emplace_back([&, i] {
      ready.arrive_and_wait();
      answers[i] = phones[i]->Enter("123");
    });
  ready.arrive_and_wait();
  const auto start = Clock::now();
  for (std::thread& t : threads) t.join();
  const double ms = Micros(Clock::now() - start) / 1000;
  for (const std::string& answer : answers) refused += SignedIn(answer) ? 0 : 1;
  return ms;
}

// The connection stays with the caller, as a signed-in session keeps its own.
double SignInDirect(TFDConnection& connection, const std::string& database) {
  const auto before = Clock::now();
  connection.Param("Database", database);
  connection.Param("User_Name", "SYSDBA");
  connection.Open();
  TFDQuery login(connection, "qryLogin");
  login.SQL(
      "select * from comis where cdcom = cast(:cdcom as varchar(8191))"
      " and senha = cast(:senha as varchar(8191))");
  login.ParamByName("cdcom").AsString("001");
  login.ParamByName("senha").AsString("123");
  login.Open();
  TFDQuery store(connection, "qryFilial");
  store.SQL(" select * from loja where cdloja = cast(:cdloja as varchar(8191))");
  store.ParamByName("cdloja").AsString("001");
  store.Open();
  if (login.IsEmpty() || store.IsEmpty()) std::exit(1);
  return Micros(Clock::now() - before);
}

}  // namespace

int main() {
  setenv("TRAMONDA_SESSION_WAIT_MS", "0", 1);
  TestDatabase db(TestDatabase::kDemo);
  const WorkingFolder folder("sign-in-bench", db.Path());
  {
    WebSettings settings = BenchSettings();
    settings.maxSessions = kRounds * 4 + 5 * kAtOnce + 2 * kStrangers;
    settings.maxSignInSessionsPerAddress = 0;         // every phone comes from the loopback address
    settings.failedSignIns.freeFailures = 1'000'000;  // every password checked
    WebApplication app(settings, RegisteredClasses());
    HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });

    std::vector<double> http, direct;
    std::vector<std::unique_ptr<TFDConnection>> kept;
    for (int i = 0; i < kRounds; ++i) {  // interleaved, so both see the same machine
      http.push_back(SignInOverHttp(server.Port()));
      direct.push_back(
          SignInDirect(*kept.emplace_back(std::make_unique<TFDConnection>()), db.Path()));
    }
    const double h = Median(http), d = Median(direct);
    std::printf("sign-in over HTTP   median %8.0f us\n", h);
    std::printf("attach + 2 selects  median %8.0f us\n", d);
    std::printf("ratio %.2f (goal: at most 1.3)\n", h / d);

    // 50 sign-ins at once, each kind in its turn, a few times.
    std::vector<double> httpAtOnce, directAtOnce;
    const auto atOnce = [](auto signIn, std::vector<double>& times) {
      std::vector<double> each(kAtOnce);
      std::vector<std::thread> threads;
      for (int i = 0; i < kAtOnce; ++i) threads.emplace_back([&, i] { each[i] = signIn(); });
      for (std::thread& t : threads) t.join();
      times.insert(times.end(), each.begin(), each.end());
    };
    for (int i = 0; i < 5; ++i) {
      atOnce([&] { return SignInOverHttp(server.Port()); }, httpAtOnce);
      std::vector<std::unique_ptr<TFDConnection>> connections;
      for (int n = 0; n < kAtOnce; ++n) connections.push_back(std::make_unique<TFDConnection>());
      std::atomic<int> next{0};
      atOnce([&] { return SignInDirect(*connections[next++], db.Path()); }, directAtOnce);
      for (auto& c : connections) kept.push_back(std::move(c));
    }
    const double h50 = Median(httpAtOnce), d50 = Median(directAtOnce);
    std::printf("%d at once: over HTTP median %8.0f us, directly %8.0f us, ratio %.2f\n", kAtOnce,
                h50, d50, h50 / d50);

    // Strangers' sessions stay until their idle bound: the page only, then one wrong password.
    const Memory before = Measured();
    for (int i = 0; i < kStrangers; ++i) HttpClient(server.Port()).Get("/m");
    const Memory pages = Measured();
    for (int i = 0; i < kStrangers; ++i) SignInOverHttp(server.Port(), "999");
    const Memory failed = Measured();
    std::printf("memory per session on the sign-in screen: %.0f kB, %.0f kB of our heap\n",
                (pages.residentKb - before.residentKb) / kStrangers,
                (pages.heapKb - before.heapKb) / kStrangers);
    std::printf("  after one failed sign-in: %.0f kB, %.0f kB of our heap (goal: under 200 kB)\n",
                (failed.residentKb - pages.residentKb) / kStrangers,
                (failed.heapKb - pages.heapKb) / kStrangers);
  }

  // The same burst where no password is held back is the anchor of the usual rules' cost.
  int refused = 0;
  const double usual = OneCode(true, 5, refused);
  const double unlimited = OneCode(true, 1'000'000, refused);
  const double oneAfterAnother = OneCode(false, 5, refused);
  std::printf(
      "%d sign-ins of one code, each from its own address: at once %.0f ms, ratio %.2f "
      "to the same with every password checked at once (%.0f ms); one after another "
      "%.0f ms\n",
      kOneCodeAtOnce, usual, usual / unlimited, unlimited, oneAfterAnother);
  std::printf("  not signed in: %d of %d (goal: 0)\n", refused, 3 * kOneCodeAtOnce);
}

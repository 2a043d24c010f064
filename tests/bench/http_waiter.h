#pragma once
// One phone over HTTP for the benchmarks: keeps the screens' controls as the
// answers give them, taps by caption on the top screen, closes message boxes,
// and times every event it sends. A busy page is loaded again after the
// seconds it asks for, as the browser does.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/web/http_client.h"

class HttpWaiter {
 public:
  // newConnectionEachEvent: each event goes on a connection of its own, and
  // one that gets no answer (refused, reset) is counted and sent again, as the
  // page does; otherwise one kept-alive connection, and no answer stops the
  // benchmark.
  explicit HttpWaiter(int port, bool newConnectionEachEvent = false);

  void Type(const std::string& control, const std::string& text);
  void Tap(const std::string& caption);
  // Types into an entry and sends its change event, as the browser does.
  void Change(const std::string& control, const std::string& text);
  void TapRow(const std::string& grid, const std::string& text);
  // The open boxes' texts, closed.
  std::vector<std::string> Messages();
  std::string Top() const { return names_.at(stack_.back()); }
  // The one open box must say `text` (closed); anything else stops the benchmark.
  void ExpectMessage(const std::string& text);

  // The road's first steps: the demo waiter ANA signs in, opens the table and
  // reaches its group menu.
  void SignInAndOpenTable(const std::string& mesa);

  // From the group menu: each (group, product) saved, the order reviewed and
  // confirmed, back on the main menu; anything else stops the benchmark.
  void OrderAndConfirm(const std::vector<std::pair<std::string, std::string>>& items);

  // Milliseconds of each event but those sent from the sign-in screen.
  const std::vector<double>& EventMs() const { return eventMs_; }
  int BusyPages() const { return busyPages_; }
  // Events whose first sending got no answer (newConnectionEachEvent only).
  int FailedEvents() const { return failedEvents_; }

 private:
  std::vector<std::pair<std::string, std::string>> Headers() const;
  void Cookie(const ClientResponse& r);
  void AddForm(const nlohmann::json& form);
  std::string Find(const std::string& caption) const;
  void Send(const std::string& control, const char* event, nlohmann::json args);
  void Post(const nlohmann::json& event);

  ClientResponse SendAgainUntilAnswered(const std::string& body);

  HttpClient client_;
  const bool newConnectionEachEvent_;
  std::string cookie_, sid_;
  int seq_ = 0;
  std::map<int, std::string> names_;
  std::map<std::pair<int, std::string>, nlohmann::json> controls_;
  std::vector<int> stack_;
  std::vector<nlohmann::json> boxes_;
  nlohmann::json values_ = nlohmann::json::array();
  std::vector<double> eventMs_;
  int busyPages_ = 0;
  int failedEvents_ = 0;
};

// Stops the benchmark with a message (exit code 1).
[[noreturn]] void BenchFailure(const std::string& why);

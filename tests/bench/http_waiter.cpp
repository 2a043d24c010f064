/*
 * Drives the web application over HTTP as a phone would, for the benchmarks. It loads the page and
 * state, then keeps a local copy of forms, controls, the screen stack and pending message boxes.
 * It turns taps, typing and row choices into event posts numbered by seq. Typed values are queued
 * and sent with the next event, and open boxes are answered before a new event goes out. Post
 * times every event not sent from the login screen and can use a fresh connection each time,
 * retrying until answered; any unexpected answer ends the process through BenchFailure.
 */
#include "tests/bench/http_waiter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/web/app/web_application.h"

using nlohmann::json;

void BenchFailure(const std::string& why) {
  std::fprintf(stderr, "benchmark failed: %s\n", why.c_str());
  std::exit(1);
}

HttpWaiter::HttpWaiter(int port, bool newConnectionEachEvent)
    : client_(port), newConnectionEachEvent_(newConnectionEachEvent) {
  ClientResponse page;
  // A 503 means the server is busy. The loop waits Retry-After seconds and counts each refusal;
  // without that header atoi gives 0 and it retries at once.
  while ((page = client_.Get("/m")).status == 503) {
    ++busyPages_;
    std::this_thread::sleep_for(
        std::chrono::seconds(std::atoi(page.Header("retry-after").c_str())));
  }
  if (page.status != 200) BenchFailure("the page answered " + std::to_string(page.status));
  Cookie(page);
  const json state = json::parse(client_.Get("/m/state", Headers()).body);
  for (const json& form : state["forms"]) AddForm(form);
  stack_ = state["stack"].get<std::vector<int>>();
  seq_ = state["seq"].get<int>();
}

void HttpWaiter::Type(const std::string& control, const std::string& text) {
  // A value belongs to the screen on top when it is typed and waits in values_ until the next
  // Send.
  values_.push_back({{"form", stack_.back()}, {"control", control}, {"value", text}});
}

void HttpWaiter::Tap(const std::string& caption) { Send(Find(caption), "click", nullptr); }

void HttpWaiter::Change(const std::string& control, const std::string& text) {
  Type(control, text);
  Send(control, "change", nullptr);
}

void HttpWaiter::TapRow(const std::string& grid, const std::string& text) {
  const json& control = controls_[{stack_.back(), grid}];
  const json& rows = control["rows"];
  // Each cell of each row is compared with text; the first match is sent as a 1-based row together
  // with the grid's rendering.
  for (size_t i = 0; i < rows.size(); ++i)
    for (const json& cell : rows[i])
      if (cell == text)
        return Send(grid, "click", {{"row", i + 1}, {"rendering", control["rendering"]}});
  BenchFailure("no row " + text);
}

std::vector<std::string> HttpWaiter::Messages() {
  std::vector<std::string> texts;
  while (!boxes_.empty()) {
    const json box = boxes_.front();
    boxes_.erase(boxes_.begin());
    texts.push_back(box["text"]);
    // Boxes are answered in arrival order, one post each, with result 1 and no values.
    Post({{"seq", seq_ + 1}, {"box", box["id"]}, {"result", 1}, {"values", json::array()}});
  }
  return texts;
}

std::vector<std::pair<std::string, std::string>> HttpWaiter::Headers() const {
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Cookie", std::string(kSessionCookie) + "=" + cookie_},
      {kSessionHeader, sid_},
      {"Content-Type", "application/json"}};
  // Connection: close makes the server drop the socket after each answer.
  if (newConnectionEachEvent_) headers.emplace_back("Connection", "close");
  return headers;
}

// The session's cookie; a sign-in also gives the phone its waiter's.
void HttpWaiter::Cookie(const ClientResponse& r) {
  const std::string name = std::string(kSessionCookie) + "=";
  for (const std::string& c : r.setCookies)
    if (c.starts_with(name)) cookie_ = sid_ = c.substr(name.size(), c.find(';') - name.size());
}

void HttpWaiter::AddForm(const json& form) {
  names_[form["id"]] = form["name"];
  for (const json& c : form["controls"]) controls_[{form["id"], c["name"]}] = c;
}

std::string HttpWaiter::Find(const std::string& caption) const {
  // Only the top screen's controls: the phone's own cost stays out of the server's figures.
  const int top = stack_.back();
  // controls_ is ordered by form, then name, so lower_bound with an empty name starts at the top
  // form's first control and the loop stops at the next form.
  for (auto it = controls_.lower_bound({top, ""}); it != controls_.end() && it->first.first == top;
       ++it)
    if (it->second["caption"] == caption && it->second["visible"] == true) return it->first.second;
  BenchFailure("no " + caption + " on " + Top());
}

void HttpWaiter::Send(const std::string& control, const char* event, json args) {
  // Pending boxes are answered first, so the event never goes out behind an open message.
  if (!boxes_.empty()) Messages();
  json e = {{"seq", seq_ + 1},
            {"form", stack_.back()},
            {"control", control},
            {"event", event},
            {"values", values_}};
  if (!args.is_null()) e["args"] = std::move(args);
  // Queued values go out with this one event only.
  values_ = json::array();
  Post(e);
}

void HttpWaiter::Post(const json& event) {
  // Read before posting, because the answer may move the stack off the login screen; sign-in times
  // stay out of eventMs_.
  const bool signIn = Top() == "UnimLoginForm1";
  const auto start = std::chrono::steady_clock::now();
  const ClientResponse r = newConnectionEachEvent_
                               ? SendAgainUntilAnswered(event.dump())
                               : client_.Send("POST", "/m/event", Headers(), event.dump());
  if (!signIn)
    eventMs_.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  if (r.status != 200) BenchFailure(std::to_string(r.status) + " " + r.body);
  Cookie(r);
  const json answer = json::parse(r.body);
  seq_ = answer["seq"].get<int>();
  if (answer.contains("sid")) sid_ = answer["sid"];
  for (const json& form : answer.value("forms", json::array())) AddForm(form);
  for (const json& c : answer.value("controls", json::array())) {
    json& control = controls_[{c["form"], c["name"]}];
    // Held rows are kept only when the update carries none and the old entry had them.
    json rows = c.contains("rows") || !control.contains("rows") ? json() : control["rows"];
    control = c;
    if (!rows.is_null()) control["rows"] = std::move(rows);  // a move of the current row keeps them
  }
  // The stack is replaced only when the answer carries one.
  if (answer.contains("stack")) stack_ = answer["stack"].get<std::vector<int>>();
  for (const json& box : answer.value("boxes", json::array())) boxes_.push_back(box);
}

ClientResponse HttpWaiter::SendAgainUntilAnswered(const std::string& body) {
  // Up to 20 tries, 100 ms apart, about 2 s in all. A connection error is caught and the same body
  // is sent again after the pause.
  for (int attempt = 0; attempt < 20; ++attempt) {
    ClientResponse r;
    try {
      r = client_.Send("POST", "/m/event", Headers(), body);
    } catch (const std::runtime_error&) {  // not even connected
    }
    if (r.status == 200) return r;
    // failedEvents_ counts each event once, however many tries it takes.
    if (attempt == 0) ++failedEvents_;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the same number again
  }
  BenchFailure("an event got no answer in 20 tries");
}

void HttpWaiter::ExpectMessage(const std::string& text) {
  const std::vector<std::string> got = Messages();
  // Only exactly one box with exactly this text passes; none or several fail.
  if (got.size() != 1 || got[0] != text) BenchFailure("expected \"" + text + "\"");
}

void HttpWaiter::SignInAndOpenTable(const std::string& mesa) {
  Type("edtUsuario", "001");
  Type("edtLoja", "001");
  Type("edtSenha", "123");
  Tap("Entrar");
  Tap("Abrir Mesas");
  // Each character of mesa is a tap on the key with that caption, e.g. "12" taps 1, then 2.
  for (char digit : mesa) Tap(std::string(1, digit));
  Tap("Confirmar");
  ExpectMessage("Mesa Aberta com Sucesso!");
  Tap("Pedidos");
  for (char digit : mesa) Tap(std::string(1, digit));
  Tap("Confirmar");
}

void HttpWaiter::OrderAndConfirm(const std::vector<std::pair<std::string, std::string>>& items) {
  // For each item: group button, product row in ListGrupos, confirm, the saved message, close. The
  // order is then finished and confirmed, and it must end on MainmForm.
  for (const auto& [group, product] : items) {
    Tap(group);
    TapRow("ListGrupos", product);
    Tap("Confirmar");
    ExpectMessage("Produto gravado com Sucesso!");
    Tap("Fechar");
  }
  Tap("Finalizar Pedido");
  Tap("Confirmar Pedido");
  if (Top() != "MainmForm") BenchFailure("the order ended on " + Top());
}

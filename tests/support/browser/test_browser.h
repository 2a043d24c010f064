#pragma once
// A browser for tests, in-process: it drives one session through the same
// dispatch as HTTP (no sockets) and keeps the page's picture the way the
// client script does, so a test reads what the waiter would see.
// Addressing: "ScreenName.Component" ("frmAbrirMesa.edtMesa", the class name
// works too), or on the top screen a component name or a caption ("Entrar").
// A failure (nothing there, hidden, refused) throws std::runtime_error.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/http/http_message.h"

class WebApplication;

class TestBrowser {
 public:
  // Opens the application's page: a new session (its create handler runs).
  // Its requests come from that client address; by default one of its own.
  explicit TestBrowser(WebApplication& app, std::string address = {});
  // The same on a process-wide application of the registered classes.
  TestBrowser();
  // Ends the session: its data module detaches before a test's database goes.
  ~TestBrowser();
  TestBrowser(const TestBrowser&) = delete;
  TestBrowser& operator=(const TestBrowser&) = delete;

  // Loads the page again with the session's cookie.
  void Reload();

  // A tap on a button, picture or tab. Open message boxes are closed first,
  // as a waiter would; an open question must be answered first.
  void Tap(std::string_view target);
  // Types into an entry, replacing its text; sent with the next event (at
  // once when the entry has a change handler).
  void Type(std::string_view target, std::string_view text);
  // A tap on a grid's row (0 is the first).
  void TapRow(std::string_view grid, int index);
  // A tap on the top screen's close button.
  void TapClose();
  // Answers the open question (Yes or No).
  void Answer(bool yes);

  // The first open box's text ("" when none), and all open boxes' texts.
  std::string Message() const;
  std::vector<std::string> Messages() const;
  void DismissMessage();

  std::string TopScreen() const;             // the top screen's name ("frmAbrirMesa")
  std::vector<std::string> Screens() const;  // bottom to top
  std::string ScreenCaption() const;         // the top screen's title
  std::string Caption(std::string_view target) const;
  std::string Text(std::string_view target) const { return Caption(target); }
  bool Visible(std::string_view target) const;
  bool Enabled(std::string_view target) const;
  std::vector<std::vector<std::string>> GridRows(std::string_view grid) const;
  int CurrentRow(std::string_view grid) const;  // 0-based; -1 when none

  // The protocol underneath, for tests of the framework itself.
  HttpResponse Get(const std::string& path);
  // Sends an event ("seq" added when missing) and applies a 200 answer.
  HttpResponse SendEvent(nlohmann::json event);
  // The next event's answer is lost on its way (a dropped connection): the
  // picture stays as it was. ResendLast then sends that event again with its
  // very body, as the page does, and applies the answer it gets.
  void LoseNextAnswer() { loseNextAnswer_ = true; }
  HttpResponse ResendLast();
  nlohmann::json Control(std::string_view target) const;  // as last rendered
  int ScreenId(std::string_view screen) const;
  const std::string& SessionId() const { return cookie_; }
  // The phone's other cookies (by name), kept from the answers and sent with
  // every request; a new browser given them is another session on that phone.
  const std::map<std::string, std::string>& Cookies() const { return jar_; }
  void Cookies(std::map<std::string, std::string> jar) { jar_ = std::move(jar); }
  const std::string& ClientAddress() const { return address_; }
  void ClientAddress(std::string address) { address_ = std::move(address); }
  WebApplication& Application() { return app_; }

 private:
  struct Screen {
    nlohmann::json data;
    std::vector<nlohmann::json> controls;
  };
  struct Address {
    int form;
    std::string control;
  };

  HttpRequest Request(std::string method, std::string path) const;
  HttpResponse Send(const HttpRequest& request);
  void LoadState();
  void Apply(const nlohmann::json& answer);
  void AddScreen(const nlohmann::json& form);
  Address Resolve(std::string_view target) const;
  const nlohmann::json& Find(const Address& address) const;
  nlohmann::json* FindMutable(const Address& address);
  bool Reachable(const Address& address) const;
  void CloseMessages();
  nlohmann::json Event(const Address& address, const std::string& event, nlohmann::json args);

  HttpResponse SendBody(std::string body);

  WebApplication& app_;
  std::string address_;
  std::string cookie_;
  std::map<std::string, std::string> jar_;
  std::string header_;
  int seq_ = 0;
  std::vector<std::pair<int, Screen>> screens_;  // by id
  std::vector<int> stack_;
  std::vector<nlohmann::json> boxes_;
  std::vector<nlohmann::json> values_;  // entries changed since the last event
  std::string lastBody_;                // the last event sent
  bool loseNextAnswer_ = false;
};

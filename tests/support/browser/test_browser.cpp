/*
 * Plays a phone against the web application in-process. Each request carries the browser's own
 * peer address and cookie jar, and, once a session is known, the session cookie and session
 * header. Every answer is merged into a local copy of the screens, the screen stack and the open
 * message boxes. Reload fetches the page and its whole state. Events are then posted as JSON with
 * a sequence number one past the last answered one, together with values typed since. Tests name
 * controls by name or caption on the top screen, or as "screen.control"; taps, typing and closing
 * first dismiss open messages.
 */
#include "tests/support/browser/test_browser.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "platform/rtl/upper_case.h"
#include "platform/web/app/web_application.h"

namespace {

using nlohmann::json;

// Every failure here is a runtime_error with a readable reason, so a test stops at the first step
// that could not be made.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Settings for the shared application: request logging is off, and OverrideFromEnvironment runs
// last so it can change the defaults set above.
WebSettings QuietSettings() {
  WebSettings settings;
  settings.resources = DefaultResourcesFolder();
  settings.logRequests = false;
  settings.OverrideFromEnvironment();
  return settings;
}

// Never destroyed: the sessions left at exit are the database layer's to detach.
WebApplication& ProcessApplication() {
  // Built on first use and shared by every browser made with the default constructor. The
  // function-local static is initialised once, even when several threads get here at the same
  // time.
  static WebApplication* app = new WebApplication(QuietSettings(), RegisteredClasses());
  return *app;
}

// Returns the session id from one Set-Cookie value, or empty when it sets another cookie. With no
// ';', find gives npos and substr takes the rest of the value.
std::string CookieValue(std::string_view setCookie) {
  const std::string prefix = std::string(kSessionCookie) + "=";
  if (!setCookie.starts_with(prefix)) return {};
  setCookie.remove_prefix(prefix.size());
  return std::string(setCookie.substr(0, setCookie.find(';')));
}

// Entries take typed text. Grids take row taps, and Apply keeps their rows when a control update
// leaves them out.
bool IsEntry(const json& c) { return c["kind"] == "edit" || c["kind"] == "dbedit"; }
bool IsGrid(const json& c) { return c["kind"] == "dbgrid" || c["kind"] == "dblistgrid"; }

// Each test browser is a phone of its own unless a test says otherwise.
std::string OwnAddress() {
  // Each browser takes the next counter value, spread over the last three octets: n = 258 gives
  // 10.0.1.2. The atomic keeps addresses distinct when browsers are made on several threads.
  // Addresses repeat after 2^24 browsers.
  static std::atomic<unsigned> next{0};
  const unsigned n = next++;
  return "10." + std::to_string((n >> 16) & 255) + "." + std::to_string((n >> 8) & 255) + "." +
         std::to_string(n & 255);
}
}  // namespace

// An empty address asks for one of the browser's own. The page is loaded at once, so a new browser
// either holds a session and state or has already failed.
TestBrowser::TestBrowser(WebApplication& app, std::string address)
    : app_(app), address_(address.empty() ? OwnAddress() : std::move(address)) {
  Reload();
}
TestBrowser::TestBrowser() : TestBrowser(ProcessApplication()) {}
// Ends the session held by the cookie in the application given at construction, which therefore
// has to outlive the browser.
TestBrowser::~TestBrowser() { app_.Sessions().End(cookie_); }

// Jar cookies come first, then the session cookie and session header once a session id is known.
// Before that, only the jar is sent, and no Cookie header at all when it is empty.
HttpRequest TestBrowser::Request(std::string method, std::string path) const {
  HttpRequest request;
  request.method = std::move(method);
  request.target = std::move(path);
  request.headers.emplace_back("User-Agent", "TestBrowser");
  request.peer = address_;
  std::string cookies;
  for (const auto& [name, value] : jar_) cookies += name + "=" + value + "; ";
  if (!cookie_.empty()) {
    request.headers.emplace_back("Cookie", cookies + kSessionCookie + "=" + cookie_);
    // header_ can differ from cookie_ after an answer carries "sid", so the header may name a
    // newer id than the cookie.
    request.headers.emplace_back(kSessionHeader, header_);
  } else if (!cookies.empty()) {
    request.headers.emplace_back("Cookie", cookies);
  }
  return request;
}

// Reads every Set-Cookie whatever its letter case. The session cookie sets both cookie_ and
// header_; any other name=value goes to the jar, cut at the first ';'. For example, "tok=xyz;
// Path=/" stores jar_["tok"] = "xyz".
HttpResponse TestBrowser::Send(const HttpRequest& request) {
  HttpResponse response = app_.Handle(request);
  for (const auto& [header, value] : response.headers) {
    if (!EqualsIgnoreCase(header, "Set-Cookie")) continue;
    const std::string id = CookieValue(value);
    if (!id.empty()) {
      cookie_ = header_ = id;
    } else if (const std::size_t eq = value.find('='); eq != std::string::npos) {
      jar_[value.substr(0, eq)] = value.substr(eq + 1, value.find(';') - eq - 1);
    }
  }
  return response;
}

HttpResponse TestBrowser::Get(const std::string& path) { return Send(Request("GET", path)); }

// A status other than 200 fails with the body. Otherwise the full state replaces whatever the
// browser held.
void TestBrowser::Reload() {
  const HttpResponse page = Get("/m");
  if (page.status != 200)
    Fail("the page answered " + std::to_string(page.status) + ": " + page.body);
  LoadState();
}

// Replaces the whole local copy: screens, stack, boxes and sequence number. Values typed but not
// yet sent are dropped.
void TestBrowser::LoadState() {
  const HttpResponse r = Get("/m/state");
  if (r.status != 200) Fail("the page's state answered " + std::to_string(r.status));
  const json state = json::parse(r.body);
  screens_.clear();
  for (const json& form : state["forms"]) AddScreen(form);
  stack_ = state["stack"].get<std::vector<int>>();
  boxes_ = state["boxes"].get<std::vector<json>>();
  seq_ = state["seq"].get<int>();
  values_.clear();
}

// Controls are kept apart from the form's other data so they can be searched. A screen sent again
// replaces the one with its id, and a new screen goes last.
void TestBrowser::AddScreen(const json& form) {
  Screen screen{form, form["controls"].get<std::vector<json>>()};
  screen.data.erase("controls");
  const int id = form["id"].get<int>();
  std::erase_if(screens_, [&](const auto& s) { return s.first == id; });
  screens_.emplace_back(id, std::move(screen));
}

// Forms are added before updates and control changes so those can find them. The stack comes next,
// and any screen not on it is dropped. Boxes are appended, so new messages queue behind those
// still open.
void TestBrowser::Apply(const json& answer) {
  if (answer.contains("sid")) header_ = answer["sid"].get<std::string>();
  for (const json& form : answer.value("forms", json::array())) AddScreen(form);
  for (const json& update : answer.value("update", json::array()))
    for (auto& [id, screen] : screens_)
      if (id == update["id"]) screen.data.update(update);
  for (const json& c : answer.value("controls", json::array())) {
    if (json* control = FindMutable({c["form"].get<int>(), c["name"].get<std::string>()})) {
      // A grid answer without rows or current keeps the held ones. A grid re-sent without its rows
      // can still be tapped by row.
      json held = json::object();  // a grid's rows and current row stay until sent again
      if (IsGrid(*control))
        for (const char* key : {"rows", "current"})
          if (!c.contains(key) && control->contains(key)) held[key] = (*control)[key];
      *control = c;
      control->erase("form");
      control->update(held);
    }
  }
  // An answer without a stack leaves the stack and the held screens as they are.
  if (answer.contains("stack")) {
    stack_ = answer["stack"].get<std::vector<int>>();
    std::erase_if(screens_, [&](const auto& s) {
      return std::find(stack_.begin(), stack_.end(), s.first) == stack_.end();
    });
  }
  for (const json& box : answer.value("boxes", json::array())) boxes_.push_back(box);
}

// The sequence number is one past the last answered one unless the caller sets it. Pending values
// go out once and are cleared, and the body is kept for ResendLast.
HttpResponse TestBrowser::SendEvent(json event) {
  if (!event.contains("seq")) event["seq"] = seq_ + 1;
  if (!event.contains("values")) {
    event["values"] = values_;
    values_.clear();
  }
  lastBody_ = event.dump();
  return SendBody(lastBody_);
}

HttpResponse TestBrowser::ResendLast() { return SendBody(lastBody_); }

// When loseNextAnswer_ is set, this one response is returned unread: seq_ and the local copy stay
// as if the answer never came. Only a 200 answer is parsed and applied.
HttpResponse TestBrowser::SendBody(std::string body) {
  HttpRequest request = Request("POST", "/m/event");
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = std::move(body);
  HttpResponse response = Send(request);
  if (std::exchange(loseNextAnswer_, false)) return response;
  if (response.status == 200) {
    const json answer = json::parse(response.body);
    seq_ = answer["seq"].get<int>();
    Apply(answer);
  }
  return response;
}

// Args are added only when given, so a plain click sends none. A status other than 200 fails, and
// so does an answer carrying "refused".
json TestBrowser::Event(const Address& address, const std::string& event, json args) {
  json e = {{"form", address.form}, {"control", address.control}, {"event", event}};
  if (!args.is_null()) e["args"] = std::move(args);
  const HttpResponse r = SendEvent(e);
  if (r.status != 200) Fail("the event answered " + std::to_string(r.status) + ": " + r.body);
  const json answer = json::parse(r.body);
  if (answer.contains("refused"))
    Fail("the event was refused: " + answer["refused"].get<std::string>());
  return answer;
}

// Searches the stack from the top down, so when two open screens share a name, the upper one wins.
// Fails when no screen on the stack matches.
int TestBrowser::ScreenId(std::string_view name) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    for (const auto& [id, screen] : screens_)
      if (id == *it && (screen.data["name"] == name || screen.data["className"] == name)) return id;
  Fail("no open screen " + std::string(name));
}

// A dotted target names the screen before the dot and the control after it. If no held screen has
// that name, the whole text, dot included, is tried on the top screen: by name first, then by
// caption.
TestBrowser::Address TestBrowser::Resolve(std::string_view target) const {
  if (stack_.empty()) Fail("no screen is shown");
  const size_t dot = target.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view screen = target.substr(0, dot);
    for (const auto& [id, s] : screens_)
      if (s.data["name"] == screen || s.data["className"] == screen)
        return {ScreenId(screen), std::string(target.substr(dot + 1))};
  }
  const int top = stack_.back();
  for (const auto& [id, screen] : screens_) {
    if (id != top) continue;
    for (const json& c : screen.controls)
      if (c["name"] == target) return {top, std::string(target)};
    // Of two controls with the same caption, a visible and enabled one is picked before a hidden
    // or disabled one.
    for (bool reachableOnly : {true, false}) {  // a tappable one first
      for (const json& c : screen.controls) {
        Address a{top, c["name"].get<std::string>()};
        if (c["caption"] == target && (!reachableOnly || Reachable(a))) return a;
      }
    }
  }
  Fail("nothing on the top screen is named or captioned \"" + std::string(target) + "\"");
}

nlohmann::json* TestBrowser::FindMutable(const Address& address) {
  for (auto& [id, screen] : screens_)
    if (id == address.form)
      for (json& c : screen.controls)
        if (c["name"] == address.control) return &c;
  return nullptr;
}

const nlohmann::json& TestBrowser::Find(const Address& address) const {
  json* c = const_cast<TestBrowser*>(this)->FindMutable(address);
  if (!c) Fail("no control " + address.control + " on that screen");
  return *c;
}

// Walks the parent chain up to the form, which ends it with an empty parent. Every control on the
// way must be visible and enabled, and none may sit on a hidden tab.
bool TestBrowser::Reachable(const Address& address) const {
  for (Address a = address; !a.control.empty();) {
    const json& c = Find(a);
    if (!c["visible"].get<bool>() || !c["enabled"].get<bool>() ||
        c.value("tabVisible", true) == false)
      return false;
    a.control = c["parent"].get<std::string>();
  }
  return true;
}

// Information boxes are dismissed front first, each with its own event. An open question stops the
// test, since only Answer may close it.
void TestBrowser::CloseMessages() {
  while (!boxes_.empty()) {
    if (boxes_.front()["kind"] == "question")
      Fail("a question is open: " + boxes_.front()["text"].get<std::string>());
    DismissMessage();
  }
}

void TestBrowser::Tap(std::string_view target) {
  CloseMessages();
  const Address a = Resolve(target);
  const json& c = Find(a);
  if (!Reachable(a)) Fail(std::string(target) + " is hidden or disabled");
  // The page choice is held locally and queued as a pending value. Nothing is posted for the tap
  // itself.
  if (c["kind"] == "tabsheet") {  // picks the page; the server learns it with the next event
    const std::string panel = c["parent"].get<std::string>();
    FindMutable({a.form, panel})->operator[]("active") = a.control;
    values_.push_back({{"form", a.form}, {"control", panel}, {"value", a.control}});
    return;
  }
  if (IsGrid(c)) Fail(std::string(target) + " is a grid: tap one of its rows");
  if (!c.value("onClick", false)) return;  // the browser sends nothing for a tap without handler
  Event(a, "click", nullptr);
}

// Upper-case entries get the text upper-cased. The pending value replaces earlier typing into the
// same control, and a change handler gets its event at once, carrying the pending values.
void TestBrowser::Type(std::string_view target, std::string_view text) {
  CloseMessages();
  const Address a = Resolve(target);
  json& c = *FindMutable(a);
  if (!IsEntry(c)) Fail(std::string(target) + " is no entry");
  if (!Reachable(a) || c["readOnly"].get<bool>()) Fail(std::string(target) + " cannot be typed in");
  const std::string typed = c["upper"].get<bool>() ? UpperCase(text) : std::string(text);
  c["caption"] = typed;
  std::erase_if(values_,
                [&](const json& v) { return v["form"] == a.form && v["control"] == a.control; });
  values_.push_back({{"form", a.form}, {"control", a.control}, {"value", typed}});
  if (c["onChange"].get<bool>()) Event(a, "change", nullptr);
}

void TestBrowser::TapRow(std::string_view grid, int index) {
  CloseMessages();
  const Address a = Resolve(grid);
  const json& c = Find(a);
  if (!IsGrid(c)) Fail(std::string(grid) + " is no grid");
  if (!Reachable(a)) Fail(std::string(grid) + " is hidden or disabled");
  // Rows are counted from zero here and sent counted from one, with the rendering the grid was
  // last given: index 0 sends row 1.
  if (index < 0 || index >= static_cast<int>(c.value("rows", json::array()).size()))
    Fail(std::string(grid) + " has no row " + std::to_string(index));
  // As the page does: the row's place in the rendering it shows.
  Event(a, "click", {{"row", index + 1}, {"rendering", c["rendering"]}});
}

void TestBrowser::TapClose() {
  CloseMessages();
  if (stack_.empty()) Fail("no screen is shown");
  // An empty control name addresses the top screen itself.
  Event({stack_.back(), ""}, "close", nullptr);
}

// Yes sends result 6 and no sends 7. The box is removed locally before the event is sent.
void TestBrowser::Answer(bool yes) {
  if (boxes_.empty() || boxes_.front()["kind"] != "question") Fail("no question is open");
  const json box = boxes_.front();
  boxes_.erase(boxes_.begin());
  const HttpResponse r = SendEvent({{"box", box["id"]}, {"result", yes ? 6 : 7}});
  if (r.status != 200) Fail("the answer was refused: " + r.body);
}

// Only the front box is read; the result is empty when none is open.
std::string TestBrowser::Message() const {
  return boxes_.empty() ? std::string() : boxes_.front()["text"].get<std::string>();
}

std::vector<std::string> TestBrowser::Messages() const {
  std::vector<std::string> texts;
  for (const json& box : boxes_) texts.push_back(box["text"].get<std::string>());
  return texts;
}

// Removes the front box, then sends result 1 for it.
void TestBrowser::DismissMessage() {
  if (boxes_.empty()) Fail("no message is open");
  const json box = boxes_.front();
  boxes_.erase(boxes_.begin());
  const HttpResponse r = SendEvent({{"box", box["id"]}, {"result", 1}});
  if (r.status != 200) Fail("closing the message was refused: " + r.body);
}

// Returns empty when no screen is shown, whereas ScreenCaption fails in that case.
std::string TestBrowser::TopScreen() const {
  if (stack_.empty()) return {};
  for (const auto& [id, screen] : screens_)
    if (id == stack_.back()) return screen.data["name"].get<std::string>();
  return {};
}

// Lists names from the bottom of the stack up; stack ids with no held screen are skipped.
std::vector<std::string> TestBrowser::Screens() const {
  std::vector<std::string> names;
  for (int id : stack_)
    for (const auto& [sid, screen] : screens_)
      if (sid == id) names.push_back(screen.data["name"].get<std::string>());
  return names;
}

std::string TestBrowser::ScreenCaption() const {
  if (stack_.empty()) Fail("no screen is shown");
  for (const auto& [id, screen] : screens_)
    if (id == stack_.back()) return screen.data["caption"].get<std::string>();
  return {};
}

json TestBrowser::Control(std::string_view target) const { return Find(Resolve(target)); }

std::string TestBrowser::Caption(std::string_view target) const {
  return Control(target)["caption"].get<std::string>();
}

// Same walk as Reachable without the enabled check, so a disabled control can still be visible.
bool TestBrowser::Visible(std::string_view target) const {
  for (Address a = Resolve(target); !a.control.empty();) {
    const json& c = Find(a);
    if (!c["visible"].get<bool>() || c.value("tabVisible", true) == false) return false;
    a.control = c["parent"].get<std::string>();
  }
  return true;
}

bool TestBrowser::Enabled(std::string_view target) const {
  return Control(target)["enabled"].get<bool>();
}

std::vector<std::vector<std::string>> TestBrowser::GridRows(std::string_view grid) const {
  const json c = Control(grid);
  if (!IsGrid(c)) Fail(std::string(grid) + " is no grid");
  return c.value("rows", json::array()).get<std::vector<std::vector<std::string>>>();
}

// Counted from zero; a grid that was never given a current row gives -1.
int TestBrowser::CurrentRow(std::string_view grid) const {
  return Control(grid).value("current", 0) - 1;
}

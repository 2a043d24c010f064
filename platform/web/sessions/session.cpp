/*
 * Implements a browser session's changes of state: renewing its id through the session list,
 * counting idle time, giving access to its module and sign-in record, remembering recently served
 * events so that retries are recognised, and teardown. End releases screens, boxes and pictures
 * before the module.
 */
#include "platform/web/sessions/session.h"

#include <algorithm>
#include <stdexcept>

#include "platform/web/http/http_message.h"
#include "platform/web/sessions/main_module.h"
#include "platform/web/sessions/session_id.h"
#include "platform/web/sessions/session_list.h"

TUniSession::TUniSession(SessionList& list, std::string id, int timeoutMs, std::string address)
    : list_(list),
      id_(std::move(id)),
      address_(address),
      requestAddress_(std::move(address)),
      timeoutMs_(timeoutMs) {}

TUniSession::~TUniSession() { End(); }

void TUniSession::RenewSessionId() {
  std::string fresh = NewSessionId();
  list_.Rekey(id_, fresh);
  id_ = std::move(fresh);
  idRenewed_ = true;
  // idRenewedAt_ holds the sequence after the current one: with sequence_ at 41, it becomes 42.
  idRenewedAt_ = sequence_ + 1;
  signedIn_ = true;
}

std::string TUniSession::RequestCookie(std::string_view name) const {
  return CookieOf(requestCookies_, name);
}

void TUniSession::Touch() {
  lastRequest_ = Clock::now();
  // Each request restarts the timeout count but keeps the current timeout length.
  timeoutFrom_ = lastRequest_;
}

void TUniSession::ExtendTimeout(int ms) {
  // The new length counts from now: ExtendTimeout(60000) at time t keeps the session until t plus
  // one minute.
  timeoutMs_ = ms;
  timeoutFrom_ = Clock::now();
}

TUniGUIMainModule& TUniSession::MainModule() {
  if (!module_) throw std::logic_error("no session data module is registered");
  return *module_;
}

void TUniSession::MainModule(std::unique_ptr<TUniGUIMainModule> module) {
  module_ = std::move(module);
}

FailedSignIns& TUniSession::SignInFailures() {
  if (!signInFailures_) throw std::logic_error("the session has no record of failed sign-ins");
  return *signInFailures_;
}

// A page retries a lost answer for seconds; a few events cover another page's
// taps meanwhile, and each tab's last one covers any number of them.
constexpr std::size_t kEventsKept = 8;
// Tabs of one phone's session; a name longer than a page's own is none.
constexpr std::size_t kTabsKept = 16;
constexpr std::size_t kTabNameBytes = 64;

bool TUniSession::IsLastEvent(const Digest& event) const {
  return !lastEvents_.empty() && SameDigest(event, lastEvents_.back());
}

bool TUniSession::ServedLately(const Digest& event, std::string_view tab) const {
  auto same = [&](const Digest& served) { return SameDigest(event, served); };
  if (std::any_of(lastEvents_.begin(), lastEvents_.end(), same)) return true;
  // A tab's last event is still found after eight newer events from other tabs have pushed it out
  // of lastEvents_.
  return std::any_of(tabs_.begin(), tabs_.end(),
                     [&](const TabServed& t) { return t.tab == tab && same(t.event); });
}

void TUniSession::Served(int sequence, const Digest& event, std::string_view tab,
                         std::string answer, bool ran) {
  sequence_ = sequence;
  lastEvents_.push_back(event);
  if (lastEvents_.size() > kEventsKept) lastEvents_.pop_front();
  // Tabs with empty names or names longer than 64 bytes are kept only in lastEvents_.
  if (!tab.empty() && tab.size() <= kTabNameBytes) {
    // Each tab keeps one entry, its newest, and a 17th tab pushes out the one served least
    // recently.
    std::erase_if(tabs_, [&](const TabServed& t) { return t.tab == tab; });
    tabs_.push_back({std::string(tab), event});
    if (tabs_.size() > kTabsKept) tabs_.pop_front();
  }
  lastAnswer_ = std::move(answer);
  if (ran) servedEvent_ = true;
}

void TUniSession::End() {
  // With ended_ set, the destructor's call after an explicit End does nothing.
  if (ended_) return;
  ended_ = true;
  // Screens first: their grids and entries hold the module's queries.
  forms_.Clear();
  boxes_.Clear();
  pictures_.Clear();
  module_.reset();
}

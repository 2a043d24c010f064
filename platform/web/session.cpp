/*
 * Holds one client session's state: its id, timing, screens, message boxes, pictures, data module
 * and last answer served. The list rekeys the session when its id is renewed. End tears its parts
 * down once, in a fixed order, whether the list or the destructor calls it.
 */
#include "platform/web/session.h"

#include <stdexcept>

#include "platform/web/main_module.h"
#include "platform/web/session_id.h"
#include "platform/web/session_list.h"

TUniSession::TUniSession(SessionList& list, std::string id, int timeoutMs, std::string address)
    : list_(list),
      id_(std::move(id)),
      address_(address),
      requestAddress_(std::move(address)),
      timeoutMs_(timeoutMs) {}

TUniSession::~TUniSession() { End(); }

void TUniSession::RenewSessionId() {
  std::string fresh = NewSessionId();
  // The list must be rekeyed while id_ still holds the old id the session is filed under.
  list_.Rekey(id_, fresh);
  id_ = std::move(fresh);
  idRenewed_ = true;
  // The next sequence number is the first one answered under the new id.
  idRenewedAt_ = sequence_ + 1;
  signedIn_ = true;
}

void TUniSession::Touch() {
  lastRequest_ = Clock::now();
  timeoutFrom_ = lastRequest_;
}

void TUniSession::ExtendTimeout(int ms) {
  timeoutMs_ = ms;
  // Restarts the timeout's clock without counting as a request: lastRequest_ is left as it was.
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

void TUniSession::Served(int sequence, std::string answer, bool ran) {
  sequence_ = sequence;
  lastAnswer_ = std::move(answer);
  // Once set, servedEvent_ stays set.
  if (ran) servedEvent_ = true;
}

void TUniSession::End() {
  // The list may already have ended the session before the destructor calls End again.
  if (ended_) return;
  ended_ = true;
  // Screens first: their grids and entries hold the module's queries.
  forms_.Clear();
  boxes_.Clear();
  pictures_.Clear();
  module_.reset();
}

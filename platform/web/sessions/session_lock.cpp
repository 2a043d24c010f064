/*
 * Locks a session's mutex and makes it the thread's current session while held.
 */
#include "platform/web/sessions/session_lock.h"

#include <stdexcept>

#include "platform/web/sessions/session.h"

namespace {
thread_local TUniSession* current = nullptr;
}

TSessionLock::TSessionLock(TUniSession& session) : session_(session), lock_(session.mutex_) {
  Bind();
}

TSessionLock::TSessionLock(TUniSession& session, std::try_to_lock_t)
    : session_(session), lock_(session.mutex_, std::try_to_lock) {
  if (lock_.owns_lock()) Bind();
}

void TSessionLock::Bind() {
  // The earlier binding is kept, so releasing a second session on this thread restores the first.
  previous_ = current;
  current = &session_;
}

TSessionLock::~TSessionLock() {
  // A try-lock that failed never bound, so it leaves the current session as it was.
  if (lock_.owns_lock()) current = previous_;
}

TUniSession& UniSession() {
  if (!current) throw std::logic_error("no browser session is being served on this thread");
  return *current;
}

TUniSession* CurrentSession() { return current; }

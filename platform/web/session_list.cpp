/*
 * Keeps the live sessions under one mutex, keyed by id, and bounds how many exist or are being
 * created. Create reserves a place, ending the longest-idle session when full. It then runs the
 * starter under the new session's lock and files the session. A manager thread calls CheckIdle on
 * a period and ends sessions past their timeout unless a handler extends them. Session locks are
 * never waited for while the list mutex is held; sessions are copied out first.
 */
#include "platform/web/session_list.h"

#include <algorithm>
#include <vector>

#include "platform/web/main_module.h"
#include "platform/web/session.h"
#include "platform/web/session_id.h"
#include "platform/web/session_lock.h"

SessionList::SessionList(const WebSettings& settings, Starter starter)
    : settings_(settings), starter_(std::move(starter)) {}

SessionList::~SessionList() {
  // The manager stops first, so CheckIdle cannot end sessions while EndAll does.
  StopManager();
  EndAll();
}

std::shared_ptr<TUniSession> SessionList::Find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second;
}

std::size_t SessionList::Count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

bool SessionList::ReservePlace() {
  for (;;) {  // each turn ends a session or returns
    std::vector<std::shared_ptr<TUniSession>> idle;
    {
      std::lock_guard lock(mutex_);
      // creating_ counts reserved places not yet filed. It has its own bound, since each creation
      // may wait in the starter.
      if (creating_ >= settings_.maxSessionsCreating) return false;
      // Example: maxSessions 100 with 98 sessions and 2 creating is full, so an idle session must
      // be ended first.
      if (static_cast<int>(sessions_.size()) + creating_ < settings_.maxSessions) {
        ++creating_;
        return true;
      }
      idle = IdleSessions();
    }
    // The list mutex is released first because Remove locks it again, and std::mutex cannot be
    // locked twice. Each turn ends one session, or returns false when none can be ended.
    if (!EndFirstIdle(idle)) return false;
  }
}

std::chrono::steady_clock::time_point SessionList::IdleSince() const {
  // Idleness is measured against the settings' timeout, not each session's own.
  return TUniSession::Clock::now() - std::chrono::milliseconds(settings_.sessionTimeoutMs);
}

std::vector<std::shared_ptr<TUniSession>> SessionList::IdleSessions() const {
  const auto since = IdleSince();
  std::vector<std::shared_ptr<TUniSession>> idle;
  for (const auto& [id, session] : sessions_)
    if (session->LastActivity() < since) idle.push_back(session);
  // Oldest first, so the longest-idle session is ended first.
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a->LastActivity() < b->LastActivity(); });
  return idle;
}

bool SessionList::EndFirstIdle(const std::vector<std::shared_ptr<TUniSession>>& idle) {
  const auto since = IdleSince();
  for (const auto& session : idle) {
    TSessionLock lock(*session, std::try_to_lock);
    // Rechecked under the session's lock, because a request may have been served since the list
    // was taken. A busy session is skipped, not waited for.
    if (!lock.OwnsLock() || session->Ended() || session->LastActivity() >= since) continue;
    Remove(*session);
    session->End();  // its data module detaches here, on this thread
    return true;
  }
  return false;
}

std::shared_ptr<TUniSession> SessionList::Create() {
  if (!ReservePlace()) return nullptr;
  std::shared_ptr<TUniSession> session;
  try {
    // The session is not in the list until the starter returns, so no request can find it
    // meanwhile.
    session = std::make_shared<TUniSession>(*this, NewSessionId(), settings_.sessionTimeoutMs);
    TSessionLock lock(*session);
    starter_(*session);  // the create handler's wait happens here, under no shared lock
    // Touched after the starter, so its wait does not count as idle time.
    session->Touch();
    std::lock_guard listLock(mutex_);
    sessions_.emplace(session->Id(), session);
    // The reservation ends in the same lock that files the session, so sessions plus creating
    // never falls below what exists.
    --creating_;
  } catch (...) {
    std::lock_guard lock(mutex_);
    // A failing starter releases its reservation before the exception goes on.
    --creating_;
    throw;
  }
  return session;
}

void SessionList::Rekey(const std::string& oldId, const std::string& newId) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(oldId);
  if (it == sessions_.end()) return;  // still being created: filed under its new id
  const auto now = std::chrono::steady_clock::now();
  // Expired replay entries are pruned at each rekey.
  std::erase_if(renewed_, [&](const auto& r) { return r.second.until <= now; });
  // The old id stays findable through FindRenewed for renewedIdReplayMs. The entry is a weak
  // pointer, so it keeps no ended session alive.
  renewed_[oldId] = {it->second, now + std::chrono::milliseconds(settings_.renewedIdReplayMs)};
  auto session = std::move(it->second);
  sessions_.erase(it);
  sessions_.emplace(newId, std::move(session));
}

std::shared_ptr<TUniSession> SessionList::FindRenewed(const std::string& oldId) const {
  std::lock_guard lock(mutex_);
  auto it = renewed_.find(oldId);
  if (it == renewed_.end() || it->second.until <= std::chrono::steady_clock::now()) return nullptr;
  // Also nullptr once the session has been freed.
  return it->second.session.lock();
}

void SessionList::Remove(TUniSession& session) {
  std::lock_guard lock(mutex_);
  sessions_.erase(session.Id());
}

void SessionList::CheckIdle() {
  std::vector<std::shared_ptr<TUniSession>> all;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, session] : sessions_) all.push_back(session);
  }
  const auto now = TUniSession::Clock::now();
  for (const auto& session : all) {
    TSessionLock lock(*session, std::try_to_lock);
    if (!lock.OwnsLock() || session->Ended()) continue;  // serving a request: not idle
    // Uses the session's own timeout, which an earlier extension may have changed.
    if (now - session->LastActivity() <= std::chrono::milliseconds(session->TimeoutMs())) continue;
    int extension = 0;
    try {
      TUniGUIMainModule& module = session->MainModule();
      if (module.OnSessionTimeout) module.OnSessionTimeout(module, *session, extension);
    } catch (...) {  // a failing handler keeps nothing alive
      extension = 0;
    }
    // An extension counts only for a session that has served an event. Example: an extension of
    // 300000 sets the timeout to five minutes and restarts its clock.
    if (extension > 0 && session->ServedEvent()) {
      session->TimeoutMs(extension);
      session->Touch();
      continue;
    }
    Remove(*session);
    session->End();
  }
}

void SessionList::EndAll() {
  std::map<std::string, std::shared_ptr<TUniSession>, std::less<>> all;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the list at once, so Find fails for every session from here on.
    all.swap(sessions_);
  }
  for (auto& [id, session] : all) {
    // A blocking lock: a request being served finishes before its session ends.
    TSessionLock lock(*session);
    session->End();
  }
}

void SessionList::End(const std::string& id) {
  auto session = Find(id);
  if (!session) return;
  TSessionLock lock(*session);
  Remove(*session);
  session->End();
}

void SessionList::StartManager() {
  // A running manager is left as it is.
  if (manager_.joinable()) return;
  managerStop_ = false;
  manager_ = std::thread([this] {
    std::unique_lock lock(managerMutex_);
    // wait_for returns true only once stopped. On a timeout, the check runs with managerMutex_
    // released, so StopManager is not kept waiting.
    while (!managerWake_.wait_for(lock, std::chrono::milliseconds(settings_.sessionManagerMs),
                                  [this] { return managerStop_; })) {
      lock.unlock();
      CheckIdle();
      lock.lock();
    }
  });
}

void SessionList::StopManager() {
  {
    std::lock_guard lock(managerMutex_);
    // Set under the mutex, so the waiting thread cannot miss it between its check and its wait.
    managerStop_ = true;
  }
  managerWake_.notify_all();
  if (manager_.joinable()) manager_.join();
}

#pragma once
// Every live session by id, and the session manager thread that ends idle
// ones. The list's own lock is held only for lookups and changes of the map,
// never while a session is created or its handlers run; the lock order is
// session lock, then list lock.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/web_settings.h"

class TUniSession;

class SessionList {
 public:
  // Makes a new session's data module and first screen; runs with the new
  // session's lock held and the session bound to the thread.
  using Starter = std::function<void(TUniSession&)>;

  SessionList(const WebSettings& settings, Starter starter);
  ~SessionList();  // StopManager(), EndAll()

  // The live session with that id, or nullptr.
  std::shared_ptr<TUniSession> Find(const std::string& id) const;
  // A started session, or nullptr when the caps on sessions or on sessions
  // being created at once are reached. At the session cap, the session idle
  // the longest gives way if it has been idle longer than the session timeout.
  std::shared_ptr<TUniSession> Create();
  std::size_t Count() const;

  // Session lock of the session held. The old id is kept for the replay
  // period, for FindRenewed only.
  void Rekey(const std::string& oldId, const std::string& newId);
  // The live session that gave up this id within the replay period, or nullptr.
  std::shared_ptr<TUniSession> FindRenewed(const std::string& oldId) const;

  void StartManager();
  void StopManager();
  // One pass of the manager: raises the timeout event of each idle session
  // not serving a request, and ends those not kept.
  void CheckIdle();
  // Ends every session, each under its lock.
  void EndAll();
  // Ends the session of that id, if live (as its timeout would).
  void End(const std::string& id);

 private:
  void Remove(TUniSession& session);  // session lock held
  // Counts one more session being created; false when no place is to be had.
  bool ReservePlace();
  // A session whose last activity is before this has been idle past the session timeout.
  std::chrono::steady_clock::time_point IdleSince() const;
  // Sessions idle longer than the session timeout, the longest idle first; list lock held.
  std::vector<std::shared_ptr<TUniSession>> IdleSessions() const;
  // Ends the first of these that serves no request and is still idle; false for none.
  bool EndFirstIdle(const std::vector<std::shared_ptr<TUniSession>>& idle);

  const WebSettings settings_;
  const Starter starter_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<TUniSession>, std::less<>> sessions_;
  int creating_ = 0;
  struct Renewed {
    std::weak_ptr<TUniSession> session;
    std::chrono::steady_clock::time_point until;
  };
  std::map<std::string, Renewed, std::less<>> renewed_;  // given-up ids

  std::mutex managerMutex_;
  std::condition_variable managerWake_;
  bool managerStop_ = false;
  std::thread manager_;
};

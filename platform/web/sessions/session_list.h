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

#include "platform/web/sessions/session_settings.h"

class TUniSession;

class SessionList {
 public:
  // Makes a new session's data module and first screen; runs with the new
  // session's lock held and the session bound to the thread.
  using Starter = std::function<void(TUniSession&)>;

  SessionList(const SessionSettings& settings, Starter starter);
  ~SessionList();  // StopManager(), EndAll()

  // The live session with that id, or nullptr.
  std::shared_ptr<TUniSession> Find(const std::string& id) const;
  // A started session, or nullptr when the caps on sessions or on sessions
  // being created at once are reached. Only sessions that never signed in
  // give way, and only when serving no request. Beyond the cap on such
  // sessions per address, that address's own idle the longest gives way. At
  // the session cap: first those idle past the sign-in bound, then those of
  // the address holding the most of them; the longest idle first in each. A
  // signed-in session ends only by its idle bound. The places for create
  // handlers are shared by address: one that holds an even share of them
  // (the cap over the addresses holding some) gets no more while it does.
  // Every per-address rule counts an address by its share (address_share.h:
  // an IPv6 client by its /64).
  // address: the client address that opens the page.
  std::shared_ptr<TUniSession> Create(const std::string& address = {});
  std::size_t Count() const;

  // Session lock of the session held; at sign-in. The old id is kept for the
  // replay period, for FindRenewed only.
  void Rekey(const std::string& oldId, const std::string& newId);
  // The live session that gave up this id within the replay period, or nullptr.
  std::shared_ptr<TUniSession> FindRenewed(const std::string& oldId) const;

  void StartManager();
  void StopManager();
  // One pass of the manager, over the sessions not serving a request: ends
  // those whose page sent nothing for the idle bound; raises the timeout event
  // of those whose timeout ran out, and ends those not kept.
  void CheckIdle();
  // Ends every session, each under its lock.
  void EndAll();
  // Ends the session of that id, if live (as its timeout would).
  void End(const std::string& id);

 private:
  // Session lock held. Its data module detaches here, on this thread.
  void RemoveAndEnd(TUniSession& session);
  struct SignInPlaces;
  // Counts one more session being created for that address share; false when
  // no place is to be had.
  bool ReservePlace(const std::string& share);
  // A place for one more create handler of that share (nullptr: it holds
  // none); list lock held.
  bool CreatingPlaceFree(const SignInPlaces* own) const;
  // Done creating a session for that share (signed in or not); list lock held.
  void CreatedOrFailed(const std::string& share);
  // A session that signed in or ended is no longer at the sign-in; list lock held.
  void LeftSignIn(const TUniSession& session);
  // The sessions that may give way, in turn: those of one address, or of all
  // (nullptr) at the session cap; at most `most` of them, the first in turn
  // (only those are sorted: at the cap this runs for every new page); list
  // lock held.
  std::vector<std::shared_ptr<TUniSession>> GivingWay(const SignInPlaces* only,
                                                      std::size_t most) const;
  // Ends the first of these that serves no request and never signed in; false for none.
  bool EndFirstGivingWay(const std::vector<std::shared_ptr<TUniSession>>& line);

  const SessionSettings settings_;
  const Starter starter_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<TUniSession>, std::less<>> sessions_;
  int creating_ = 0;
  int addressesCreating_ = 0;  // shares with sessions being created
  // The sessions that never signed in, and those being created, by address share.
  struct SignInPlaces {
    int creating = 0;
    std::vector<std::shared_ptr<TUniSession>> sessions;
  };
  std::map<std::string, SignInPlaces, std::less<>> atSignIn_;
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

/*
 * Keeps every live session in a map by id and decides whether a new page may open one. Create
 * reserves a place under the list lock (ReservePlace), runs the starter holding only the new
 * session's lock, then files the session and gives the place back. When a cap is reached,
 * GivingWay ranks sessions that never signed in and EndFirstGivingWay ends one of them outside the
 * list lock, keeping the order session lock, then list lock. atSignIn_ counts, by address share,
 * sessions never signed in and those being created; Rekey and RemoveAndEnd take sessions out of
 * it. The manager thread runs CheckIdle once each period.
 */
#include "platform/web/sessions/session_list.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

#include "platform/web/http/address_share.h"
#include "platform/web/sessions/main_module.h"
#include "platform/web/sessions/session.h"
#include "platform/web/sessions/session_id.h"
#include "platform/web/sessions/session_lock.h"

using std::chrono::milliseconds;

namespace {
// Sessions tried first for one to give way; all of them only when none of these could.
constexpr std::size_t kFirstTried = 16;
}  // namespace

SessionList::SessionList(const SessionSettings& settings, Starter starter)
    : settings_(settings), starter_(std::move(starter)) {}

SessionList::~SessionList() {
  // The manager stops first, so no CheckIdle pass runs while or after the sessions end.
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

bool SessionList::CreatingPlaceFree(const SignInPlaces* own) const {
  const int cap = settings_.maxSessionsCreating;
  // The cap over all create handlers comes first; below it, each address share gets at most an
  // even part.
  if (creating_ >= cap) return false;
  const int holds = own ? own->creating : 0;
  // A share holding no place yet counts itself among the holders, since taking one would add it.
  const int addresses = addressesCreating_ + (holds > 0 ? 0 : 1);
  // Ceiling division, at least 1. Example: cap 100, three shares creating, a new share: 4
  // addresses, part 25, 0 < 25, so it may. A share holding 34 of three: ceil(100/3) = 34, and 34 <
  // 34 fails.
  return holds < std::max(1, (cap + addresses - 1) / addresses);
}

bool SessionList::ReservePlace(const std::string& share) {
  // How many candidates GivingWay ranks; widened to all only after each of the first ones was busy
  // or signed in.
  std::size_t most = kFirstTried;
  for (;;) {  // each turn ends a session or returns
    std::vector<std::shared_ptr<TUniSession>> line;
    {
      std::lock_guard lock(mutex_);
      const auto own = atSignIn_.find(share);
      const SignInPlaces* places = own == atSignIn_.end() ? nullptr : &own->second;
      // Checked again on each turn: other threads may have taken places while this one ended a
      // session outside the lock.
      if (!CreatingPlaceFree(places)) return false;
      // An address at its own cap gets room only by ending one of its own sessions, even below the
      // session cap.
      if (places && settings_.maxSignInSessionsPerAddress > 0 &&
          places->creating + static_cast<int>(places->sessions.size()) >=
              settings_.maxSignInSessionsPerAddress) {
        line = GivingWay(places, most);  // its own give way
      } else if (static_cast<int>(sessions_.size()) + creating_ < settings_.maxSessions) {
        ++creating_;
        if (atSignIn_[share].creating++ == 0) ++addressesCreating_;
        return true;
      } else {
        line = GivingWay(nullptr, most);
      }
    }
    // After a session ends the loop starts over, since the freed place may already be taken, and
    // ranks only the first few again.
    if (EndFirstGivingWay(line)) {
      most = kFirstTried;
    } else if (line.size() < most) {
      return false;
    } else {
      most = std::numeric_limits<std::size_t>::max();  // every one busy: the rest in turn
    }
  }
}

void SessionList::CreatedOrFailed(const std::string& share) {
  --creating_;
  auto it = atSignIn_.find(share);
  // The entry stays while the share still has sessions at the sign-in, since they still count
  // against its own cap.
  if (--it->second.creating == 0) {
    --addressesCreating_;
    if (it->second.sessions.empty()) atSignIn_.erase(it);
  }
}

void SessionList::LeftSignIn(const TUniSession& session) {
  // Found by the share of the fixed opening address, the entry Create filed the session under.
  auto it = atSignIn_.find(AddressShare(session.Address()));
  if (it == atSignIn_.end()) return;
  std::erase_if(it->second.sessions, [&](const auto& s) { return s.get() == &session; });
  // An entry with places still being created is kept, because CreatedOrFailed looks it up without
  // checking.
  if (it->second.creating == 0 && it->second.sessions.empty()) atSignIn_.erase(it);
}

std::vector<std::shared_ptr<TUniSession>> SessionList::GivingWay(const SignInPlaces* only,
                                                                 std::size_t most) const {
  struct Turn {
    bool abandoned;  // idle past the sign-in bound
    std::size_t crowd;
    TUniSession::Clock::time_point lastRequest;  // read once: the sort needs it fixed
    // Points into atSignIn_ and stays valid only under the list lock; the line returned copies the
    // shared_ptrs, so they outlive its release.
    const std::shared_ptr<TUniSession>* session;
  };
  const auto now = TUniSession::Clock::now();
  std::vector<Turn> turns;
  const auto take = [&](const SignInPlaces& places) {
    for (const auto& session : places.sessions) {
      const auto lastRequest = session->LastRequest();
      turns.push_back(
          {settings_.signInIdleMs > 0 && now - lastRequest > milliseconds(settings_.signInIdleMs),
           places.sessions.size(), lastRequest, &session});
    }
  };
  if (only)
    take(*only);
  else
    for (const auto& [address, places] : atSignIn_) take(places);
  // Only the first `most` turns are sorted; the rest stay unordered.
  const auto first = turns.begin() + static_cast<std::ptrdiff_t>(std::min(most, turns.size()));
  // Swapping a and b on the first two fields puts true before false and the larger crowd first;
  // lastRequest taken from a first puts the earliest, the longest idle, first. Example: a
  // abandoned and b not gives (false, ...) < (true, ...), so a comes first.
  std::partial_sort(turns.begin(), first, turns.end(), [](const Turn& a, const Turn& b) {
    // abandoned first, then the most crowded address, then the longest idle
    return std::tie(b.abandoned, b.crowd, a.lastRequest) <
           std::tie(a.abandoned, a.crowd, b.lastRequest);
  });
  std::vector<std::shared_ptr<TUniSession>> line;
  for (auto turn = turns.begin(); turn != first; ++turn) line.push_back(*turn->session);
  return line;
}

bool SessionList::EndFirstGivingWay(const std::vector<std::shared_ptr<TUniSession>>& line) {
  for (const auto& session : line) {
    // try_to_lock skips a session serving a request instead of waiting for it.
    TSessionLock lock(*session, std::try_to_lock);
    // Checked again under the session lock: since the line was built, the session may have ended
    // or signed in.
    if (!lock.OwnsLock() || session->Ended() || session->SignedIn()) continue;
    RemoveAndEnd(*session);
    return true;
  }
  return false;
}

std::shared_ptr<TUniSession> SessionList::Create(const std::string& address) {
  const std::string share = AddressShare(address);
  // nullptr when the caps are reached.
  if (!ReservePlace(share)) return nullptr;
  std::shared_ptr<TUniSession> session;
  try {
    session = std::make_shared<TUniSession>(*this, NewSessionId(), settings_.sessionTimeoutMs,
                                            address);
    // The list lock is not held, so a slow create handler holds up no lookup; the session is not
    // in the map yet.
    TSessionLock lock(*session);
    starter_(*session);  // the create handler runs here, under no shared lock
    // Touched after the starter, so the create handler's run does not count as idle time.
    session->Touch();
    std::lock_guard listLock(mutex_);
    sessions_.emplace(session->Id(), session);
    // A session the starter already signed in stays out of the sign-in set and never gives way.
    if (!session->SignedIn()) atSignIn_[share].sessions.push_back(session);
    CreatedOrFailed(share);
  } catch (...) {
    std::lock_guard lock(mutex_);
    CreatedOrFailed(share);
    throw;
  }
  return session;
}

void SessionList::Rekey(const std::string& oldId, const std::string& newId) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(oldId);
  if (it == sessions_.end()) return;  // still being created: filed under its new id
  const auto now = std::chrono::steady_clock::now();
  // Lapsed replay entries are dropped here, on each rekey; FindRenewed checks the time on its own.
  std::erase_if(renewed_, [&](const auto& r) { return r.second.until <= now; });
  // A weak_ptr: the replay entry does not keep the session alive.
  renewed_[oldId] = {it->second, now + std::chrono::milliseconds(settings_.renewedIdReplayMs)};
  // After sign-in the session leaves its share's sign-in set and can no longer give way.
  LeftSignIn(*it->second);
  auto session = std::move(it->second);
  sessions_.erase(it);
  sessions_.emplace(newId, std::move(session));
}

std::shared_ptr<TUniSession> SessionList::FindRenewed(const std::string& oldId) const {
  std::lock_guard lock(mutex_);
  auto it = renewed_.find(oldId);
  // The id is served only while both the replay period and the session itself last.
  if (it == renewed_.end() || it->second.until <= std::chrono::steady_clock::now()) return nullptr;
  return it->second.session.lock();
}

void SessionList::RemoveAndEnd(TUniSession& session) {
  {
    std::lock_guard lock(mutex_);
    sessions_.erase(session.Id());
    LeftSignIn(session);
  }
  // Ended after the list lock is released, so the list is not held while screens and the data
  // module are destroyed.
  session.End();
}

void SessionList::CheckIdle() {
  // A snapshot, so each session is locked after the list lock is released, in the lock order.
  std::vector<std::shared_ptr<TUniSession>> all;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, session] : sessions_) all.push_back(session);
  }
  const auto now = TUniSession::Clock::now();
  for (const auto& session : all) {
    TSessionLock lock(*session, std::try_to_lock);
    if (!lock.OwnsLock() || session->Ended()) continue;  // serving a request: not idle
    if (settings_.sessionMaxIdleMs > 0 &&
        now - session->LastRequest() > milliseconds(settings_.sessionMaxIdleMs)) {
      RemoveAndEnd(*session);  // its page has been gone for the operator's bound
      continue;
    }
    // Example: timeout 600000 ms, counted from 9 minutes ago: 540000 <= 600000, so it is kept and
    // no event is raised.
    if (now - session->TimeoutFrom() <= milliseconds(session->TimeoutMs())) continue;
    int extension = 0;
    try {
      TUniGUIMainModule& module = session->MainModule();
      if (module.OnSessionTimeout) module.OnSessionTimeout(module, *session, extension);
    } catch (...) {  // a failing handler keeps nothing alive
      extension = 0;
    }
    // The extension counts only for a session that has served an event; any other ends even when
    // the handler asked to keep it.
    if (extension > 0 && session->ServedEvent()) {
      session->ExtendTimeout(extension);
      continue;
    }
    RemoveAndEnd(*session);
  }
}

void SessionList::EndAll() {
  std::map<std::string, std::shared_ptr<TUniSession>, std::less<>> all;
  {
    std::lock_guard lock(mutex_);
    // The swap empties the map at once, so Find gives nullptr for every session while they end.
    all.swap(sessions_);
    for (auto& [address, places] : atSignIn_) places.sessions.clear();
    // Entries with creates under way keep their counts, as those Creates will still give their
    // places back.
    std::erase_if(atSignIn_, [](const auto& a) { return a.second.creating == 0; });
  }
  for (auto& [id, session] : all) {
    // Waits for each session's lock, so a request under way finishes first.
    TSessionLock lock(*session);
    session->End();
  }
}

void SessionList::End(const std::string& id) {
  auto session = Find(id);
  if (!session) return;
  // Waits for a request under way; RemoveAndEnd then runs under the session lock, as it requires.
  TSessionLock lock(*session);
  RemoveAndEnd(*session);
}

void SessionList::StartManager() {
  // A second call while the thread runs does nothing.
  if (manager_.joinable()) return;
  managerStop_ = false;
  manager_ = std::thread([this] {
    std::unique_lock lock(managerMutex_);
    // wait_for gives true only once managerStop_ is set, which ends the loop; a timeout gives
    // false and runs one pass.
    while (!managerWake_.wait_for(lock, std::chrono::milliseconds(settings_.sessionManagerMs),
                                  [this] { return managerStop_; })) {
      // The manager mutex is free during the pass, so StopManager sets the flag at once; the flag
      // is seen at the next wait.
      lock.unlock();
      CheckIdle();
      lock.lock();
    }
  });
}

void SessionList::StopManager() {
  {
    std::lock_guard lock(managerMutex_);
    // Set under the mutex, so the wait cannot miss it between checking the predicate and sleeping.
    managerStop_ = true;
  }
  managerWake_.notify_all();
  if (manager_.joinable()) manager_.join();
}

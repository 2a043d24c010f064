#pragma once
// The HTTP door's connection places, counted by the share of the client's
// address (address_share.h: an IPv6 client by its /64). Bookkeeping only, no
// sockets; not thread-safe (the door holds its lock around every call).
//
// At the cap a new connection takes the place of one that may give way: one
// that waits (for a request, for the rest of one, or for its answer's time)
// and whose share holds at least two more places than the newcomer's. First
// the one that has sent no byte at all for the longest, once past the silent
// bound; then the one of the share holding the most that has waited longest.
// So addresses that hold many idle connections give them up one by one to
// addresses that hold few, and those that hold about as many are refused
// (never a swap between equals). Every decision costs a few map steps.
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

class ConnectionPlaces {
 public:
  using Clock = std::chrono::steady_clock;
  using Id = std::uint64_t;

  // places: the cap on connections; perShare: what one share may hold (0: no
  // cap of its own); silentBound: how long a connection that sent nothing is
  // taken for an idle one of no use.
  ConnectionPlaces(int places, int perShare, std::chrono::milliseconds silentBound);

  struct Admission {
    bool admitted = false;
    Id gaveWay = 0;                 // admitted in its place: the door closes it (0: none)
    const char* refusal = nullptr;  // when not admitted
  };
  // A new connection (its id never used before, not 0) from that share.
  Admission Admit(Id id, const std::string& share, Clock::time_point now);
  // Its first byte came: it no longer counts as silent.
  void Spoke(Id id);
  // It waits, and may give way: for a request, for the rest of one, for its answer's time.
  void Waits(Id id);
  // Its request is being handled or answered: it does not give way. False when
  // it holds no place any more (it gave way meanwhile).
  bool Serves(Id id);
  // Its place goes back (closed, given way, or its last answer on the way). No-op when held none.
  void Leave(Id id);

  int Held() const { return static_cast<int>(places_.size()); }
  int HeldBy(const std::string& share) const;
  bool Holds(Id id) const { return places_.contains(id); }

 private:
  struct Share {
    int count = 0;
    std::list<Id> waiting;  // longest waiting first
  };
  using Shares = std::map<std::string, Share, std::less<>>;
  struct Place {
    Shares::iterator share;
    Clock::time_point opened;
    bool waiting = false;
    std::list<Id>::iterator inWaiting{};
    bool spoke = false;
    std::list<Id>::iterator inSilent{};
  };

  // One that gives way to a newcomer of a share holding `holds`; 0 for none.
  Id GivingWay(int holds, Clock::time_point now) const;
  void Count(Shares::iterator share, int change);
  void StopWaiting(Place& place);

  const int cap_;
  const int perShare_;
  const std::chrono::milliseconds silentBound_;
  std::unordered_map<Id, Place> places_;
  Shares shares_;
  std::set<std::pair<int, Share*>> byCount_;  // the most crowded last
  std::list<Id> silent_;                      // no byte yet, oldest first
};

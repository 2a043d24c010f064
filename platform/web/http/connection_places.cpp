/*
 * Keeps which connection ids hold a place and how many places each share holds, so Admit can
 * refuse a newcomer or make room for it. A new place starts both silent and waiting. Spoke takes
 * it off the silent list, Serves takes it off its share's waiting list, and Waits puts it back
 * there. GivingWay reads these lists, and Count alone keeps byCount_ and shares_ in step.
 */
#include "platform/web/http/connection_places.h"

namespace {
// However full the table, a decision looks at no more than this many places.
constexpr int kLook = 64;
}  // namespace

ConnectionPlaces::ConnectionPlaces(int places, int perShare, std::chrono::milliseconds silentBound)
    : cap_(places), perShare_(perShare), silentBound_(silentBound) {}

int ConnectionPlaces::HeldBy(const std::string& share) const {
  const auto it = shares_.find(share);
  return it == shares_.end() ? 0 : it->second.count;
}

ConnectionPlaces::Admission ConnectionPlaces::Admit(Id id, const std::string& share,
                                                    Clock::time_point now) {
  const int holds = HeldBy(share);
  if (perShare_ > 0 && holds >= perShare_)
    return {false, 0, "address holds its share of connections"};
  Id gaveWay = 0;
  if (Held() >= cap_) {
    // Only at the cap is a place taken from someone else; below it, a newcomer is admitted
    // whatever the other shares hold.
    gaveWay = GivingWay(holds, now);
    if (gaveWay == 0) return {false, 0, "connections full"};
    // The evicted place goes before the new one is added, so Held() never rises above cap_.
    Leave(gaveWay);
  }
  auto it = shares_.try_emplace(share).first;
  Place& place = places_.emplace(id, Place{.share = it, .opened = now}).first->second;
  place.inSilent = silent_.insert(silent_.end(), id);
  Count(it, +1);
  Waits(id);  // for its first byte
  return {true, gaveWay, nullptr};
}

ConnectionPlaces::Id ConnectionPlaces::GivingWay(int holds, Clock::time_point now) const {
  // The last entry of byCount_ is the most crowded share. If even it holds no more than holds + 1,
  // none qualifies. For example, with a newcomer's share at 3, a share of 5 may give way but a
  // share of 4 may not.
  if (byCount_.empty() || byCount_.rbegin()->first <= holds + 1) return 0;  // none holds more
  int looked = 0;
  for (const Id id : silent_) {
    if (++looked > kLook) break;
    const Place& place = places_.at(id);
    // silent_ is in order of admission, so the first one still inside the bound means all later
    // ones are too.
    if (now - place.opened < silentBound_) break;  // the rest came later
    if (place.waiting && place.share->second.count > holds + 1) return id;
  }
  looked = 0;
  for (auto it = byCount_.rbegin(); it != byCount_.rend() && ++looked <= kLook; ++it) {
    if (it->first <= holds + 1) break;  // the rest hold fewer
    if (!it->second->waiting.empty()) return it->second->waiting.front();
  }
  return 0;
}

void ConnectionPlaces::Spoke(Id id) {
  const auto it = places_.find(id);
  if (it == places_.end() || it->second.spoke) return;
  it->second.spoke = true;
  silent_.erase(it->second.inSilent);
}

void ConnectionPlaces::Waits(Id id) {
  const auto it = places_.find(id);
  if (it == places_.end() || it->second.waiting) return;
  Place& place = it->second;
  place.waiting = true;
  place.inWaiting = place.share->second.waiting.insert(place.share->second.waiting.end(), id);
}

bool ConnectionPlaces::Serves(Id id) {
  const auto it = places_.find(id);
  if (it == places_.end()) return false;
  StopWaiting(it->second);
  return true;
}

void ConnectionPlaces::Leave(Id id) {
  const auto it = places_.find(id);
  if (it == places_.end()) return;
  Place& place = it->second;
  StopWaiting(place);
  if (!place.spoke) silent_.erase(place.inSilent);
  // The iterator is copied out because the Place, and the share iterator inside it, is gone after
  // the erase.
  const Shares::iterator share = place.share;
  places_.erase(it);
  Count(share, -1);
}

void ConnectionPlaces::StopWaiting(Place& place) {
  if (!place.waiting) return;
  place.waiting = false;
  place.share->second.waiting.erase(place.inWaiting);
}

void ConnectionPlaces::Count(Shares::iterator share, int change) {
  Share& counted = share->second;
  // The set's key includes the old count, so the entry must be removed before the count changes
  // and reinserted afterwards.
  if (counted.count > 0) byCount_.erase({counted.count, &counted});
  counted.count += change;
  if (counted.count > 0)
    byCount_.insert({counted.count, &counted});
  else
    shares_.erase(share);
}

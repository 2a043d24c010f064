// The connection places: shared by address share (an IPv6 client by its /64);
// at the cap a newcomer from a share holding few takes the place of one that
// waits: first one that has sent nothing past the silent bound, then the
// longest waiting of the share holding the most; shares holding about as many
// as the newcomer's never give way to it.
#include "platform/web/http/connection_places.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/web/http/address_share.h"

namespace {

using Clock = ConnectionPlaces::Clock;
using std::chrono::milliseconds;

TEST(ConnectionPlaces, AShareHoldsNoMoreThanItsCapAndAnIpv6ClientCountsByItsSlash64) {
  ConnectionPlaces places(100, 2, milliseconds(3000));
  const auto now = Clock::now();
  ConnectionPlaces::Id id = 0;
  EXPECT_TRUE(places.Admit(++id, AddressShare("2001:db8:1:2::1"), now).admitted);
  EXPECT_TRUE(places.Admit(++id, AddressShare("2001:db8:1:2:ffff::9"), now).admitted);
  const auto third = places.Admit(++id, AddressShare("2001:db8:1:2:abcd::"), now);
  EXPECT_FALSE(third.admitted);
  EXPECT_STREQ(third.refusal, "address holds its share of connections");
  EXPECT_TRUE(places.Admit(++id, AddressShare("2001:db8:1:3::1"), now).admitted);  // another /64
  EXPECT_TRUE(places.Admit(++id, AddressShare("192.0.2.1"), now).admitted);
  EXPECT_TRUE(places.Admit(++id, AddressShare("192.0.2.2"), now).admitted);
  EXPECT_TRUE(places.Admit(++id, AddressShare("192.0.2.2"), now).admitted);
  EXPECT_FALSE(places.Admit(++id, AddressShare("::ffff:192.0.2.2"), now).admitted);  // the same
  EXPECT_EQ(places.HeldBy("2001:db8:1:2::/64"), 2);
  EXPECT_EQ(places.Held(), 6);
}

TEST(ConnectionPlaces, AtTheCapTheLongestWaitingOfTheShareHoldingTheMostGivesWay) {
  ConnectionPlaces places(6, 0, milliseconds(60000));  // none sent nothing for that long
  const auto now = Clock::now();
  for (ConnectionPlaces::Id id = 1; id <= 6; ++id) {
    places.Admit(id, id <= 4 ? "a" : "b", now);
    places.Spoke(id);
  }
  ASSERT_TRUE(places.Serves(1));  // its request is being handled: it stays
  const auto c = places.Admit(7, "c", now);
  EXPECT_TRUE(c.admitted);
  EXPECT_EQ(c.gaveWay, 2u);
  EXPECT_FALSE(places.Holds(2));
  EXPECT_FALSE(places.Serves(2));
  EXPECT_EQ(places.HeldBy("a"), 3);

  // b holds 2 and a 3: b would only take the place of an equal.
  const auto b = places.Admit(8, "b", now);
  EXPECT_FALSE(b.admitted);
  EXPECT_STREQ(b.refusal, "connections full");
  EXPECT_EQ(places.Held(), 6);

  places.Waits(1);  // answered, and waiting again: the last of a's to go
  const auto d = places.Admit(9, "d", now);
  EXPECT_EQ(d.gaveWay, 3u);
  const auto e = places.Admit(10, "e", now);
  EXPECT_TRUE(e.gaveWay == 4u || e.gaveWay == 5u) << e.gaveWay;  // a and b hold 2 each
  EXPECT_EQ(places.Held(), 6);
}

TEST(ConnectionPlaces, OneThatHasSentNothingPastTheSilentBoundGivesWayFirst) {
  ConnectionPlaces places(5, 0, milliseconds(1000));
  const auto t0 = Clock::now();
  for (ConnectionPlaces::Id id = 1; id <= 3; ++id) {  // a's have waited the longest
    places.Admit(id, "a", t0);
    places.Spoke(id);
  }
  places.Admit(4, "b", t0);
  places.Spoke(4);
  places.Admit(5, "b", t0);  // opened, and nothing sent
  EXPECT_EQ(places.Admit(6, "c", t0 + milliseconds(500)).gaveWay, 1u);  // not silent yet
  EXPECT_EQ(places.Admit(7, "d", t0 + milliseconds(1500)).gaveWay, 5u);
  EXPECT_EQ(places.HeldBy("b"), 1);
  EXPECT_EQ(places.HeldBy("a"), 2);
}

TEST(ConnectionPlaces, EveryPlaceComesBack) {
  ConnectionPlaces places(3, 0, milliseconds(1000));
  const auto now = Clock::now();
  for (int round = 0; round < 3; ++round) {
    for (ConnectionPlaces::Id id = 1; id <= 3; ++id)
      EXPECT_TRUE(places.Admit(10 * round + id, "a", now).admitted);
    EXPECT_EQ(places.Admit(10 * round + 4, "b", now).gaveWay, 10u * round + 1);
    for (ConnectionPlaces::Id id = 1; id <= 4; ++id) places.Leave(10 * round + id);
    places.Leave(10 * round + 2);  // twice: nothing
    EXPECT_EQ(places.Held(), 0);
    EXPECT_EQ(places.HeldBy("a"), 0);
  }
}

}  // namespace

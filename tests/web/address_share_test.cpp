// Per-address rules count an IPv6 client by its /64: a guest's machine may
// take any address of it.
#include "platform/web/http/address_share.h"

#include <gtest/gtest.h>

TEST(AddressShare, CountsIpv4ByAddressAndIpv6ByItsSlash64) {
  struct Case {
    const char* address;
    const char* share;
  };
  const Case cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"127.1.2.3", "127.1.2.3"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"fe80::1", "fe80::/64"},
      {"::1", "::/64"},
      {"not an address", "not an address"},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressShare(c.address), c.share) << c.address;
  EXPECT_EQ(AddressShare("2001:db8:1:2:a:b:c:d"), AddressShare("2001:db8:1:2::9"));
  EXPECT_NE(AddressShare("192.0.2.7"), AddressShare("192.0.2.8"));
}

#pragma once
// The share of a client address that every per-address rule counts by
// (failed sign-ins, sessions, connections): an IPv4 address by itself, an
// IPv6 one by its /64 prefix, since one machine may take any address of its
// /64. An IPv4 address mapped into IPv6 counts as IPv4.
#include <string>
#include <string_view>

// The share as text: "192.0.2.7", "2001:db8:1:2::/64"; text that is no
// address is its own share.
std::string AddressShare(std::string_view address);

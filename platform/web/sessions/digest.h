#pragma once
// Digests and MACs (OpenSSL's): what the server keeps of a text it must
// recognise later, and tokens that only a secret can make.
#include <array>
#include <string>
#include <string_view>

using Digest = std::array<unsigned char, 32>;

Digest Sha256(std::string_view bytes);
Digest HmacSha256(std::string_view key, std::string_view message);

// Bytes as lower-case hex digits, two a byte.
std::string Hex(std::string_view bytes);
std::string Hex(const Digest& digest);

// Compared in time that does not depend on where they differ.
bool SameDigest(const Digest& a, const Digest& b);

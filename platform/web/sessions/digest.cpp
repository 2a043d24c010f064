/*
 * Computes SHA-256 digests and HMAC-SHA-256 tags with OpenSSL into 32-byte arrays, writes bytes as
 * lower-case hex, and compares two digests in constant time.
 */
#include "platform/web/sessions/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

Digest Sha256(std::string_view bytes) {
  Digest d{};
  unsigned int length = 0;
  // EVP_Digest returns 0 on failure, so a failure throws and no zeroed digest is returned.
  if (!EVP_Digest(bytes.data(), bytes.size(), d.data(), &length, EVP_sha256(), nullptr))
    throw std::runtime_error("SHA-256 failed");
  return d;
}

Digest HmacSha256(std::string_view key, std::string_view message) {
  Digest d{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), d.data(),
            &length))
    throw std::runtime_error("HMAC-SHA-256 failed");
  return d;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (unsigned char b : bytes) {
    // The high nibble comes first, so byte 0xA7 becomes "a7".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::string Hex(const Digest& digest) {
  return Hex({reinterpret_cast<const char*>(digest.data()), digest.size()});
}

bool SameDigest(const Digest& a, const Digest& b) {
  // CRYPTO_memcmp reads all 32 bytes wherever the first difference lies.
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

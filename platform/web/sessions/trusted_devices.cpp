/*
 * Makes and checks device tokens. Issue draws a fresh random nonce and appends its MAC in hex;
 * Holds checks the token's shape, recomputes the MAC from the token's own nonce and compares the
 * two. Mac first derives a key from the secret and a digest of the stored passwords, so any change
 * to the passwords changes every expected MAC.
 */
#include "platform/web/sessions/trusted_devices.h"

#include <algorithm>

#include "platform/web/sessions/digest.h"
#include "platform/web/sessions/session_id.h"

namespace {

constexpr std::size_t kNonceHex = 32;  // 128 random bits, as a session id's
// The nonce plus the MAC in hex, two digits per digest byte: with SHA-256's 32 bytes, 32 + 64 =
// 96.
constexpr std::size_t kTokenHex = kNonceHex + 2 * sizeof(Digest);
constexpr int kMaxAgeSeconds = 365 * 24 * 3600;

std::string_view Bytes(const Digest& d) {
  return {reinterpret_cast<const char*>(d.data()), d.size()};
}

}  // namespace

std::string DeviceTokens::Mac(std::string_view nonce, std::string_view code,
                              std::string_view storedPasswords) const {
  // The key is an HMAC keyed by the secret over the passwords' digest, so both feed every token.
  const Digest key =
      HmacSha256("tramonda device trust\n" + secret_, Bytes(Sha256(storedPasswords)));
  std::string message = "device\n";
  message.append(code).append("\n").append(nonce);
  return Hex(HmacSha256(Bytes(key), message));
}

std::string DeviceTokens::Issue(std::string_view code, std::string_view storedPasswords) const {
  const std::string nonce = NewSessionId();
  return nonce + Mac(nonce, code, storedPasswords);
}

bool DeviceTokens::Holds(std::string_view token, std::string_view code,
                         std::string_view storedPasswords) const {
  if (!WellFormed(token)) return false;
  // WellFormed ran first, so the token is exactly kTokenHex long and both parts are whole.
  const std::string expected = Mac(Nonce(token), code, storedPasswords);
  const std::string_view given = token.substr(kNonceHex);
  // Compared as digests: in time that does not tell where they differ.
  return SameDigest(Sha256(given), Sha256(expected));
}

bool DeviceTokens::WellFormed(std::string_view token) {
  return token.size() == kTokenHex && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string_view DeviceTokens::Nonce(std::string_view token) { return token.substr(0, kNonceHex); }

std::string DeviceTokens::CookieName(std::string_view code) {
  // In hex, so any code gives characters a cookie name can hold; the first 64 bytes give at most
  // 128 digits.
  return "tramonda_dev_" + Hex(code.substr(0, 64));
}

std::string DeviceTokens::SetCookie(std::string_view code, std::string_view token) {
  return CookieName(code) + "=" + std::string(token) +
         "; Path=/m; Max-Age=" + std::to_string(kMaxAgeSeconds) + "; HttpOnly; SameSite=Strict";
}

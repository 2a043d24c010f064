#pragma once
// Device tokens: what a phone carries to show that a waiter signed in on it
// before, so strangers failing against that waiter do not lock it out. A
// token is a random nonce and a MAC over the waiter code and the nonce, keyed
// by the deployment's secret and by what the database holds of the waiters'
// passwords: no one who lacks either can make one, it needs no file of ours
// to outlive a restart, and it lapses when a password changes. Thread-safe.
#include <string>
#include <string_view>

class DeviceTokens {
 public:
  // secret: TRAMONDA_SIGN_IN_DEVICE_SECRET (may be empty: the passwords key alone).
  explicit DeviceTokens(std::string secret) : secret_(std::move(secret)) {}

  // storedPasswords: the database's digests of every waiter's password, each
  // with its code and store, in a fixed order (the key's second half).
  std::string Issue(std::string_view code, std::string_view storedPasswords) const;
  bool Holds(std::string_view token, std::string_view code, std::string_view storedPasswords) const;

  // Text in a token's shape (anything else is not even checked).
  static bool WellFormed(std::string_view token);
  // The token's own name, under which its failures are counted.
  static std::string_view Nonce(std::string_view token);

  // One cookie per waiter code: a phone shared by waiters carries each one's.
  static std::string CookieName(std::string_view code);
  // The Set-Cookie value that gives a phone its token: HttpOnly, SameSite=Strict, a year.
  static std::string SetCookie(std::string_view code, std::string_view token);

 private:
  std::string Mac(std::string_view nonce, std::string_view code,
                  std::string_view storedPasswords) const;

  const std::string secret_;
};

/*
 * Adds the content security policy and the framing, sniffing and referrer headers. The style nonce
 * is a fresh value made by NewSessionId.
 */
#include "platform/web/app/protective_headers.h"

#include "platform/web/sessions/session_id.h"

std::string NewStyleNonce() { return NewSessionId(); }

void AddProtectiveHeaders(HttpResponse& response, std::string_view styleNonce) {
  // A response that already has a policy gets none of the headers below.
  if (!response.Header("Content-Security-Policy").empty()) return;
  std::string style = "style-src 'self'";
  // With no nonce, only style sheets from the same origin are allowed.
  if (!styleNonce.empty()) style += " 'nonce-" + std::string(styleNonce) + "'";
  response.headers.emplace_back(
      "Content-Security-Policy",
      "default-src 'none'; script-src 'self'; " + style +
          "; img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none';"
          " frame-ancestors 'none'");
  response.headers.emplace_back("X-Frame-Options", "DENY");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
}

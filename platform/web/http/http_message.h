#pragma once
// One HTTP request and its answer as the web layer sees them, free of the
// HTTP library, so the in-process test browser drives the same dispatch.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string peer;  // the client's address as text ("" when not over a socket)

  // The first header of that name (compared without case), "" when absent.
  std::string_view Header(std::string_view name) const;
  // The value of one cookie of the Cookie header, "" when absent.
  std::string Cookie(std::string_view name) const;
  // The target without its query string.
  std::string_view Path() const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;  // beyond type and length
  std::string body;
  bool compressible = true;  // pictures are already compressed
  // The body's compressed forms, kept with a file that is served again and again.
  std::shared_ptr<class CompressedForms> compressedForms;
  // An answer given later: the HTTP door holds it until then, on a timer, and
  // no thread waits for it (a new session's page). The default: at once.
  std::chrono::steady_clock::time_point notBefore{};

  static HttpResponse Text(int status, std::string text);
  static HttpResponse Json(int status, std::string json);
  static HttpResponse Html(int status, std::string html);
  static HttpResponse Redirect(std::string location);
  // The first header of that name (compared without case), "" when absent.
  std::string_view Header(std::string_view name) const;
};

// The requests of one line (one session's, say) are handled one at a time, in
// their order of arrival: up to `waiting` of them wait their turn, holding no
// thread, and any more are answered busy at once. No key: no line.
struct HttpLine {
  std::string key;
  int waiting = 0;
};

// A header's text without the blanks (spaces, tabs) around it.
std::string_view Trim(std::string_view s);
// The value of one cookie of a Cookie header's text, "" when absent.
std::string CookieOf(std::string_view cookieHeader, std::string_view name);

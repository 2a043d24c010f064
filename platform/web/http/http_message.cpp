/*
 * Reads headers and cookies out of a request and builds the common kinds of response. Header
 * lookups on both sides use one case-insensitive scan. Json and Html also add Cache-Control:
 * no-store, which Text does not. Redirect gives a 302 with a Location header and an empty body.
 */
#include "platform/web/http/http_message.h"

#include <cctype>

#include "platform/rtl/upper_case.h"

namespace {
std::string_view FindHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                            std::string_view name) {
  // A linear scan where the first match wins. The view points into the headers vector, so it stays
  // valid only while that vector is unchanged.
  for (const auto& [key, value] : headers)
    if (EqualsIgnoreCase(key, name)) return value;
  return {};
}
}  // namespace

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view HttpRequest::Header(std::string_view name) const {
  return FindHeader(headers, name);
}

std::string HttpRequest::Cookie(std::string_view name) const {
  return CookieOf(Header("Cookie"), name);
}

std::string CookieOf(std::string_view cookieHeader, std::string_view name) {
  std::string_view rest = cookieHeader;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    std::string_view pair = Trim(rest.substr(0, end));
    // When no ';' remains, the whole rest is the last pair and the loop ends. For example, "a=1;
    // b=2" yields "a=1", then "b=2".
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    const size_t eq = pair.find('=');
    // Pairs without '=' are skipped. Names are compared exactly, with case, and the value is
    // trimmed, so "sid = x " gives "x".
    if (eq != std::string_view::npos && Trim(pair.substr(0, eq)) == name)
      return std::string(Trim(pair.substr(eq + 1)));
  }
  return {};
}

std::string_view HttpRequest::Path() const {
  std::string_view t = target;
  // With no '?', find gives npos and substr keeps the whole target.
  return t.substr(0, t.find('?'));
}

HttpResponse HttpResponse::Text(int status, std::string text) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(text);
  return r;
}

HttpResponse HttpResponse::Json(int status, std::string json) {
  HttpResponse r;
  r.status = status;
  r.contentType = "application/json";
  r.headers.emplace_back("Cache-Control", "no-store");
  r.body = std::move(json);
  return r;
}

HttpResponse HttpResponse::Html(int status, std::string html) {
  HttpResponse r;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.headers.emplace_back("Cache-Control", "no-store");
  r.body = std::move(html);
  return r;
}

HttpResponse HttpResponse::Redirect(std::string location) {
  HttpResponse r;
  r.status = 302;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

std::string_view HttpResponse::Header(std::string_view name) const {
  return FindHeader(headers, name);
}

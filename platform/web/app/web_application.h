#pragma once
// The mobile application behind the HTTP server: routes each request, keeps
// the sessions and serves the files. Handle() is called by many threads at
// once (the HTTP server's, or a test browser's, without sockets).
//   GET  /m, /m/       the page; a new session unless the cookie names a live one
//   GET  /m/state      the session's whole picture (after a page load)
//   POST /m/event      one event (see event_road.h)
//   GET  /m/pic/<key>  a picture of the session's grids
//   GET  a file path   resources/files (loading/03.gif, /files/logo.jpg, /m/files/...)
//   anything else      redirected to /m
#include <memory>

#include "platform/web/app/registry.h"
#include "platform/web/app/web_settings.h"
#include "platform/web/http/http_message.h"
#include "platform/web/http/static_files.h"
#include "platform/web/sessions/failed_sign_ins.h"
#include "platform/web/sessions/session_list.h"

inline constexpr const char* kSessionCookie = "tramonda_sid";
inline constexpr const char* kSessionHeader = "X-Tramonda-Session";

class WebApplication {
 public:
  WebApplication(const WebSettings& settings, TRegistrations registrations);
  ~WebApplication();  // ends every session

  // Every answer carries the protective headers (protective_headers.h). A new
  // session's page may be given for later (HttpResponse::notBefore: the
  // create handler's wait), which the HTTP door holds on a timer.
  HttpResponse Handle(const HttpRequest& request);
  // The request's line (http_message.h): the requests that take a session's
  // lock are handled one at a time per session, its pictures in a line of
  // their own; a few wait their turn, more are answered busy at once. Quick,
  // never blocks: the HTTP door asks it on an I/O thread.
  HttpLine LineOf(const HttpRequest& request) const;
  SessionList& Sessions() { return sessions_; }
  const WebSettings& Settings() const { return settings_; }

 private:
  void StartSession(TUniSession& session);  // data module, its create handler, the sign-in screen
  HttpResponse Route(const HttpRequest& request);
  HttpResponse Page(const HttpRequest& request);
  HttpResponse State(const HttpRequest& request);
  HttpResponse Event(const HttpRequest& request);
  HttpResponse ReplayUnderOldId(const HttpRequest& request);
  HttpResponse Picture(const HttpRequest& request, std::string_view key);
  HttpResponse File(std::string_view path);
  // The live session that the cookie (and, when asked, the header) names.
  std::shared_ptr<TUniSession> SessionOf(const HttpRequest& request, bool headerToo);

  const WebSettings settings_;
  const TRegistrations registrations_;
  StaticFiles client_;  // the script and its style sheet
  StaticFiles files_;
  FailedSignIns signInFailures_;  // before the sessions, which use it
  SessionList sessions_;
};

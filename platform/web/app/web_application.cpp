/*
 * Answers every request under /m: the page, the full state, events, client scripts, pictures and
 * static files. Routes bound to a session find it by cookie. State and event also require the id
 * repeated in a header. Each such route locks the session, checks it has not ended, then updates
 * its address and idle time. New sessions come from sessions_, which calls StartSession for each
 * one. For session paths, LineOf gives the HTTP server a name per session and a waiting period
 * from the settings.
 */
#include "platform/web/app/web_application.h"

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/web/app/event_road.h"
#include "platform/web/app/page.h"
#include "platform/web/app/protective_headers.h"
#include "platform/web/app/renderer.h"
#include "platform/web/sessions/digest.h"
#include "platform/web/sessions/session.h"
#include "platform/web/sessions/session_id.h"
#include "platform/web/sessions/session_lock.h"

namespace {

const char* const kBusy = "Servidor ocupado. Tente novamente em instantes.";

std::string Cookie(const std::string& id) {
  // No Expires or Max-Age, so the browser keeps the cookie only for its own session.
  return std::string(kSessionCookie) + "=" + id + "; Path=/; HttpOnly; SameSite=Strict";
}

// The answer to state and event requests whose session is unknown or ended.
HttpResponse Expired() { return HttpResponse::Json(410, R"({"expired":true})"); }

// A page, under a policy that lets in its own style element.
HttpResponse PageAnswer(int status, const std::function<std::string(const std::string&)>& html) {
  // One fresh nonce per page, used in both its style element and its policy.
  const std::string nonce = NewStyleNonce();
  HttpResponse page = HttpResponse::Html(status, html(nonce));
  AddProtectiveHeaders(page, nonce);
  return page;
}

// The page's script, its modules (resources/js/<name>.js) and its style sheet.
bool IsClientFile(std::string_view path) {
  // Module names are limited to lowercase letters, digits and underscore. So "/m/js/grid_view.js"
  // passes, while "/m/js/../x.js" does not, because it holds '.' and '/'.
  if (path == "/m/tramonda.js" || path == "/m/tramonda.css") return true;
  constexpr std::string_view kModules = "/m/js/";
  if (!path.starts_with(kModules) || !path.ends_with(".js")) return false;
  // The 3 removes ".js".
  const std::string_view name = path.substr(kModules.size(), path.size() - kModules.size() - 3);
  return !name.empty() &&
         name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
}

bool LooksLikeFile(std::string_view path) {
  // With no '/', rfind gives npos, npos + 1 wraps to 0, and the whole path is checked.
  const std::string_view last = path.substr(path.rfind('/') + 1);
  return last.find('.') != std::string_view::npos;
}

}  // namespace

// sessions_ runs StartSession through this, once for each session it creates.
WebApplication::WebApplication(const WebSettings& settings, TRegistrations registrations)
    : settings_(settings),
      registrations_(std::move(registrations)),
      client_(settings.resources),
      files_(settings.resources / "files"),
      signInFailures_(settings.failedSignIns),
      sessions_(settings, [this](TUniSession& session) { StartSession(session); }) {}

WebApplication::~WebApplication() {
  // The manager stops first, then every session ends.
  sessions_.StopManager();
  sessions_.EndAll();
}

void WebApplication::StartSession(TUniSession& session) {
  // All sessions share the one failure counter.
  session.SignInFailures(&signInFailures_);
  if (registrations_.mainModule) {
    session.MainModule(registrations_.mainModule(session));
    TUniGUIMainModule& module = session.MainModule();
    // OnCreate and the sign-in screen's Show each run guarded with form 0, so a failure becomes
    // the error display instead of stopping the session's creation.
    if (module.OnCreate) RunGuarded(session, 0, module.OnCreate);
  }
  if (registrations_.loginForm)
    RunGuarded(session, 0, [this] { registrations_.loginForm().Show(); });
  session.Forms().DestroyDiscarded();
}

HttpResponse WebApplication::Handle(const HttpRequest& request) {
  HttpResponse response = Route(request);
  // Pages from PageAnswer already have a policy, so for them this call adds nothing.
  AddProtectiveHeaders(response);
  return response;
}

HttpLine WebApplication::LineOf(const HttpRequest& request) const {
  const std::string id = request.Cookie(kSessionCookie);
  // Without a cookie that looks like a session id, the request gets no line.
  if (!LooksLikeSessionId(id)) return {};
  const std::string_view path = request.Path();
  // Pictures use a name separate from the session's page, state and event requests, with a waiting
  // period of their own.
  if (path.starts_with("/m/pic/")) return {"pictures " + id, settings_.sessionPicturesWaiting};
  if (path == "/m" || path == "/m/" || path == "/m/state" || path == "/m/event")
    return {"session " + id, settings_.sessionWaiting};
  return {};
}

HttpResponse WebApplication::Route(const HttpRequest& request) {
  const std::string_view path = request.Path();
  // HEAD is routed as GET.
  const bool get = request.method == "GET" || request.method == "HEAD";
  if (path == "/m/event") {
    // The event path answers only POST, with 405 for anything else.
    return request.method == "POST" ? Event(request)
                                    : HttpResponse::Text(405, "Use POST para eventos.");
  }
  if (!get) return HttpResponse::Text(405, "Método não permitido.");
  if (path == "/m" || path == "/m/") return Page(request);
  if (path == "/m/state") return State(request);
  if (IsClientFile(path)) {
    // substr(3) strips "/m/", so "/m/js/grid.js" is looked up as "js/grid.js".
    auto file = client_.Find(path.substr(3));
    if (!file) return HttpResponse::Text(404, "Arquivo não encontrado.");
    for (auto& [name, value] : file->headers)
      if (name == "Cache-Control") value = "no-cache";
    return *file;
  }
  // substr(7) strips "/m/pic/", leaving the picture's key.
  if (path.starts_with("/m/pic/")) return Picture(request, path.substr(7));
  if (LooksLikeFile(path)) return File(path);
  // A path whose last segment has no dot is sent to the application page.
  return HttpResponse::Redirect("/m");
}

HttpResponse WebApplication::File(std::string_view path) {
  // Strips the leading '/', then an optional "m/" and an optional "files/". So "/m/files/logo.png"
  // and "/logo.png" both look up "logo.png" under resources/files.
  std::string_view relative = path.substr(1);
  if (relative.starts_with("m/")) relative.remove_prefix(2);
  if (relative.starts_with("files/")) relative.remove_prefix(6);
  auto file = files_.Find(relative);
  return file ? *file : HttpResponse::Text(404, "Arquivo não encontrado.");
}

std::shared_ptr<TUniSession> WebApplication::SessionOf(const HttpRequest& request, bool headerToo) {
  const std::string id = request.Cookie(kSessionCookie);
  if (!LooksLikeSessionId(id)) return nullptr;
  // State and event require the id repeated in the header. Page and picture requests do not.
  if (headerToo && request.Header(kSessionHeader) != id) return nullptr;
  return sessions_.Find(id);
}

HttpResponse WebApplication::Page(const HttpRequest& request) {
  // With no sign-in screen registered, a notice page is served and no session is created.
  if (!registrations_.loginForm)
    return PageAnswer(200, [this](const std::string& nonce) {
      return NoticePage(settings_, "Nenhuma tela de entrada registrada.", nonce);
    });
  if (auto session = SessionOf(request, false)) {
    TSessionLock lock(*session);
    // An ended session falls through to the creation of a new one.
    if (!session->Ended()) {  // the same session again, as it was
      session->RequestAddress(request.peer);
      session->Touch();
      return PageAnswer(200, [&](const std::string& nonce) {
        return ApplicationPage(settings_, session->Id(), nonce);
      });
    }
  }
  // A null result gives a busy page that reloads after 5 seconds, matching the Retry-After header.
  auto session = sessions_.Create(request.peer);
  if (!session) {
    HttpResponse busy = PageAnswer(
        503, [this](const std::string& nonce) { return NoticePage(settings_, kBusy, nonce, 5); });
    busy.headers.emplace_back("Retry-After", "5");
    return busy;
  }
  TSessionLock lock(*session);
  HttpResponse page = PageAnswer(200, [&](const std::string& nonce) {
    return ApplicationPage(settings_, session->Id(), nonce);
  });
  page.headers.emplace_back("Set-Cookie", Cookie(session->Id()));
  // The page is not sent before the session's FirstPageAt.
  page.notBefore = session->FirstPageAt();  // after the create handler's wait
  return page;
}

HttpResponse WebApplication::State(const HttpRequest& request) {
  auto session = SessionOf(request, true);
  if (!session) return Expired();
  TSessionLock lock(*session);
  if (session->Ended()) return Expired();
  session->RequestAddress(request.peer);
  session->Touch();
  // RenderFullState resets the client record, so later event answers are differences from this
  // state.
  return HttpResponse::Json(200, ToText(RenderFullState(*session)));
}

HttpResponse WebApplication::Event(const HttpRequest& request) {
  auto session = SessionOf(request, true);
  // An unknown id may be the one that a sign-in just replaced.
  if (!session) return ReplayUnderOldId(request);
  TSessionLock lock(*session);
  if (session->Ended()) return Expired();
  session->RequestAddress(request.peer);
  // Makes the request's cookies available to handlers while the event runs.
  session->RequestCookies(std::string(request.Header("Cookie")));
  EventAnswer answer = HandleEvent(*session, request.body);
  session->Touch();
  HttpResponse response = HttpResponse::Json(answer.status, std::move(answer.body));
  // HandleEvent has also put the new id in the answer's "sid". IdSent records that the cookie has
  // now gone out.
  if (session->IdRenewed()) {
    response.headers.emplace_back("Set-Cookie", Cookie(session->Id()));
    session->IdSent();
  }
  // Cookies set by handlers during the event.
  for (std::string& cookie : session->TakeAnswerCookies())
    response.headers.emplace_back("Set-Cookie", std::move(cookie));
  return response;
}

// The sign-in's answer carried the new id; when it was lost, the browser sends
// that event again under the old id, and gets the stored answer once more.
// Anything else under the old id is what it would be for an unknown one.
HttpResponse WebApplication::ReplayUnderOldId(const HttpRequest& request) {
  const std::string id = request.Cookie(kSessionCookie);
  if (!LooksLikeSessionId(id) || request.Header(kSessionHeader) != id) return Expired();
  auto session = sessions_.FindRenewed(id);
  if (!session) return Expired();
  TSessionLock lock(*session);
  // Only a resend of the very event that renewed the id qualifies: the sequence is unchanged since
  // the renewal, and the body's digest matches the last event.
  if (session->Ended() || session->Sequence() != session->IdRenewedAt() ||
      !session->IsLastEvent(Sha256(request.body)))
    return Expired();
  session->Touch();
  HttpResponse response = HttpResponse::Json(200, session->LastAnswer());
  // The new id's cookie is sent again, because the first answer carrying it was lost.
  response.headers.emplace_back("Set-Cookie", Cookie(session->Id()));
  return response;
}

HttpResponse WebApplication::Picture(const HttpRequest& request, std::string_view key) {
  auto session = SessionOf(request, false);
  if (!session) return HttpResponse::Text(404, "Imagem não encontrada.");
  TSessionLock lock(*session);
  // An ended session is not touched and gets 404 below.
  if (!session->Ended()) session->Touch();  // the page is showing its rows: in use
  const auto picture = session->Ended() ? nullptr : session->Pictures().Find(key);
  if (!picture) return HttpResponse::Text(404, "Imagem não encontrada.");
  HttpResponse r;
  r.contentType = picture->contentType;
  r.body = picture->bytes;
  // Cached privately for 86400 seconds, one day, and marked immutable.
  r.compressible = false;
  r.headers.emplace_back("Cache-Control", "private, max-age=86400, immutable");
  return r;
}

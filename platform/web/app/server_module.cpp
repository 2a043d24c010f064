/*
 * Base server module. Start turns its public fields into WebSettings, creates the WebApplication
 * and starts its session manager, then creates an HttpServer whose callbacks pass every request to
 * that application. The destructor reverses the order: the HTTP server stops and goes first, then
 * the web application.
 */
#include "platform/web/app/server_module.h"

#include <filesystem>
#include <stdexcept>

#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"

TUniGUIServerModule::TUniGUIServerModule() = default;

TUniGUIServerModule::~TUniGUIServerModule() {
  // Both server callbacks use web_ through this, so the server must stop before web_ is destroyed.
  if (http_) http_->Stop();  // no request runs while the sessions end
  http_.reset();
  web_.reset();
}

// Copies the registrations as they stand now. Registrations made later are not seen.
void TUniGUIServerModule::InitServerModule() { registrations_ = RegisteredClasses(); }

void TUniGUIServerModule::Start() {
  FirstInit();
  if (OnBeforeInit) OnBeforeInit();
  // Thrown after FirstInit and OnBeforeInit have run. Application's CreateServerModule catches it.
  if (SSL.Enabled) throw std::runtime_error("TLS is not available in this server");

  WebSettings settings;
  settings.port = Port;
  settings.title = Title;
  settings.customCss = CustomCSS;
  settings.connectionErrorText = ConnectionFailureRecovery.ErrorMessage;
  settings.connectionRetryText = ConnectionFailureRecovery.RetryMessage;
  settings.sessionTimeoutMs = SessionTimeout;
  settings.resources = DefaultResourcesFolder();
  // Applied last, so environment values win over the module's fields.
  settings.OverrideFromEnvironment();

  // create_directories throws on failure, which ends the start.
  if (!TempFolder.empty()) std::filesystem::create_directories(TempFolder);
  web_ = std::make_unique<WebApplication>(settings, registrations_);
  // The session manager starts before the HTTP server exists to accept requests.
  web_->Sessions().StartManager();
  http_ = std::make_unique<HttpServer>(
      settings, [this](const HttpRequest& request) { return web_->Handle(request); },
      [this](const HttpRequest& request) { return web_->LineOf(request); });
}

// 0 before Start, or when Start failed before the server was made.
int TUniGUIServerModule::ActualPort() const { return http_ ? http_->Port() : 0; }

WebApplication& TUniGUIServerModule::Web() {
  if (!web_) throw std::logic_error("the server module has not started");
  return *web_;
}

#pragma once
// The server module's base: the web server's settings and its start. The
// program's class sets the settings in its constructor (its resource) and
// overrides FirstInit to call InitServerModule.
#include <functional>
#include <memory>
#include <string>

#include "platform/web/app/registry.h"

class HttpServer;
class WebApplication;

class TUniGUIServerModule {
 public:
  TUniGUIServerModule();
  virtual ~TUniGUIServerModule();  // stops the web server and ends every session

  std::string Title;                 // the browser page's title
  std::string TempFolder = "temp/";  // under the working folder; made at start when missing
  std::string CustomCSS;             // one style element in every page
  int Port = 8077;
  int SessionTimeout = 600000;  // milliseconds of idleness before the timeout event
  struct TConnectionFailureRecovery {
    std::string ErrorMessage = "Connection Error";
    std::string RetryMessage = "Retrying...";
  } ConnectionFailureRecovery;
  // TLS stands ready but is not spoken: a module that enables it does not start.
  struct TSSLOptions {
    bool Enabled = false;
    std::string RootCertFile, CertFile, KeyFile;
    std::string Method, SSLVersions;
  } SSL;
  std::function<void()> OnBeforeInit;

  // While the module is created: hands the registrations over.
  virtual void FirstInit() = 0;

  // The framework's start, in this order: FirstInit, OnBeforeInit, the
  // temporary folder and the session manager, the web server. The environment
  // may override the port and the session periods (WebSettings).
  void Start();
  int ActualPort() const;  // the port listened on
  WebApplication& Web();   // after Start()

 protected:
  // Takes the registered session module and screens for this server.
  void InitServerModule();

 private:
  TRegistrations registrations_;
  std::unique_ptr<WebApplication> web_;
  std::unique_ptr<HttpServer> http_;
};

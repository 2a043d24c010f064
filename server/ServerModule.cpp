/*
 * Configures the web server module: the constructor sets the title, temporary folder, style sheet,
 * port, session timeout, connection-failure texts and SSL file names, and installs the before-init
 * hook. A namespace-scope registration makes the class known to the application before main runs.
 */
#include "server/ServerModule.h"

#include "platform/web/app/registry.h"

namespace {

// The style sheet of every page: the page-loading indicator and the masks,
// with pictures that the deployment may or may not provide.
const char* const kCustomCSS = R"css(
#loading {
  position: fixed; left: 50%; top: 50%; transform: translate(-50%, -50%);
  z-index: 20001; text-align: center; font: 16px/1.4 sans-serif; color: #555;
}
#loading .loading-indicator {
  padding-top: 110px; min-width: 100px;
  background: url("loading/11.gif") no-repeat center top; background-size: 100px 100px;
}
.x-mask { background: #000; opacity: 0.4; }
.x-mask-overlay {
  background: url("./files/loading/03.gif") no-repeat center center;
}
.loading.loading-indicator { background-color: #fff; }
.x-tabbar { background: #37474f; }
.x-tabbar .x-tab { color: #eceff1; }
.x-tabbar .x-tab.x-tab-active { color: #fff; border-bottom: 3px solid #ffb300; }
.x-panel { background: #fafafa; }
)css";

}  // namespace

TUniServerModule::TUniServerModule() {
  Title = "Ostrelo";
  TempFolder = "temp/";
  CustomCSS = kCustomCSS;
  Port = 8077;
  SessionTimeout = 600000;
  ConnectionFailureRecovery.ErrorMessage = "Connection Error";
  ConnectionFailureRecovery.RetryMessage = "Retrying...";
  SSL.Enabled = false;
  SSL.RootCertFile = "root.pem";
  SSL.CertFile = "cert.pem";
  SSL.KeyFile = "key.pem";
  SSL.Method = "TLS 1.1";
  SSL.SSLVersions = "TLS 1.1";
  // The hook forwards to a method with an empty body, so before-init adds nothing beyond the
  // defaults set here.
  OnBeforeInit = [this] { UniGUIServerModuleBeforeInit(); };
}

void TUniServerModule::FirstInit() { InitServerModule(); }

void TUniServerModule::UniGUIServerModuleBeforeInit() {}

namespace {
// The comma expression runs the registration while this constant is initialised, before main
// starts; the bool itself is never read.
const bool registered = (RegisterServerModuleClass<TUniServerModule>(), true);
}

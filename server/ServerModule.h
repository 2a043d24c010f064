#pragma once
// The server module: the web server's settings (port, title, style sheet,
// session timeout, connection-failure texts) and its start-up hooks.
#include "platform/web/app/server_module.h"

class TUniServerModule : public TUniGUIServerModule {
 public:
  TUniServerModule();  // the module's settings
  void FirstInit() override;

 private:
  void UniGUIServerModuleBeforeInit();
};

#pragma once
// What the web server runs with: the server module's settings, the door's
// and the sessions' limits. Tests and operators override some from the
// environment.
#include <filesystem>
#include <string>

#include "platform/web/http/http_settings.h"
#include "platform/web/sessions/session_settings.h"

struct WebSettings : HttpSettings, SessionSettings {
  std::string title;
  std::string customCss;  // one style element in every page
  std::string connectionErrorText = "Connection Error";
  std::string connectionRetryText = "Retrying...";
  std::filesystem::path resources;  // the client script, its style sheet and files/

  // Those of the door and the sessions, and TRAMONDA_RESOURCES.
  void OverrideFromEnvironment();
};

// The resources folder of the source tree, for a program that names none.
std::filesystem::path DefaultResourcesFolder();

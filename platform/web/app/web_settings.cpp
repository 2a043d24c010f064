/*
 * Applies the door's and the sessions' environment overrides; a non-empty TRAMONDA_RESOURCES then
 * replaces the resources folder, and an empty one keeps it.
 */
#include "platform/web/app/web_settings.h"

#include "platform/rtl/environment.h"

void WebSettings::OverrideFromEnvironment() {
  HttpSettings::OverrideFromEnvironment();
  SessionSettings::OverrideFromEnvironment();
  const std::string folder = GetEnvironmentVariable("TRAMONDA_RESOURCES", "");
  if (!folder.empty()) resources = folder;
}

std::filesystem::path DefaultResourcesFolder() { return TRAMONDA_RESOURCES_DIR; }

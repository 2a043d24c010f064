#pragma once
// The HTML pages of the mobile application.
#include <string>

#include "platform/web/web_settings.h"

// The application's page: title, the server's style sheet, the client script
// and the session id that events must repeat in their header.
std::string ApplicationPage(const WebSettings& settings, const std::string& sessionId);
// A page with one notice (busy server, nothing registered).
std::string NoticePage(const WebSettings& settings, const std::string& notice);

#pragma once
// The HTML pages of the mobile application.
#include <string>

#include "platform/web/app/web_settings.h"

// The application's page: title, the server's style sheet, the client script
// and the session id that events must repeat in their header. The style
// element carries styleNonce, which the page's content security policy names.
std::string ApplicationPage(const WebSettings& settings, const std::string& sessionId,
                            const std::string& styleNonce);
// A page with one notice (busy server, nothing registered); with refreshSeconds
// the browser loads the page again by itself after that long.
std::string NoticePage(const WebSettings& settings, const std::string& notice,
                       const std::string& styleNonce, int refreshSeconds = 0);

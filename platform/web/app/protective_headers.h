#pragma once
// The headers that every answer of the application carries: no framing, no
// content sniffing, no referrer, and a content security policy that lets the
// page use only the server's own script, style and pictures.
#include <string>
#include <string_view>

#include "platform/web/http/http_message.h"

// A fresh nonce for one page's style element.
std::string NewStyleNonce();
// Adds the headers; styleNonce (a page's) lets its style element in. A
// response that has its policy already keeps it.
void AddProtectiveHeaders(HttpResponse& response, std::string_view styleNonce = {});

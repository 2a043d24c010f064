#pragma once
// Session ids: 128 random bits from the operating system, as 32 hex digits.
#include <string>
#include <string_view>

std::string NewSessionId();
// Whether a text has the shape of a session id (so junk never reaches a lookup).
bool LooksLikeSessionId(std::string_view text);

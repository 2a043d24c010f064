#pragma once
// Capitals of a UTF-8 text: ASCII and the Latin-1 letters of Portuguese
// (ç -> Ç, ã -> Ã); everything else passes unchanged. And names compared
// without regard to ASCII case (headers, component names).
#include <string>
#include <string_view>

std::string UpperCase(std::string_view utf8);

// Equal but for the case of ASCII letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

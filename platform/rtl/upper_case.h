#pragma once
// Capitals of a UTF-8 text: ASCII and the Latin-1 letters of Portuguese
// (ç -> Ç, ã -> Ã); everything else passes unchanged.
#include <string>
#include <string_view>

std::string UpperCase(std::string_view utf8);

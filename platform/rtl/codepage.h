#pragma once
// Text between UTF-8 and a single-byte code page named as Firebird names it
// ("WIN1252", "ISO8859_1", "DOS850") or as iconv does ("CP1252"). A character
// with no mapping, or a malformed UTF-8 sequence, becomes "?". An unknown code
// page throws std::invalid_argument. Thread-safe.
#include <string>
#include <string_view>

std::string ToCodePage(std::string_view utf8, std::string_view codepage);
std::string FromCodePage(std::string_view bytes, std::string_view codepage);

#pragma once
// Text between UTF-8 and a single-byte code page named as Firebird names it
// ("WIN1252", "ISO8859_1", "DOS850") or as iconv does ("CP1252"). A byte the
// code page leaves undefined stands for the code point of its own number
// (0x81 <-> U+0081), as Windows reads it, unless another byte of the page
// already stands for that code point; so every byte of WIN1252 comes back as
// it went. Text that holds a character with no byte is composed (NFC) before
// it is written, so "A" U+0301 becomes the byte of "Á". A character with no
// byte even then, or a malformed UTF-8 sequence, becomes "?"; a byte with no
// character reads as "?".
// An unknown code page throws std::invalid_argument. Thread-safe.
#include <string>
#include <string_view>

std::string ToCodePage(std::string_view utf8, std::string_view codepage);
std::string FromCodePage(std::string_view bytes, std::string_view codepage);

#pragma once
// How many characters UTF-8 text holds (a column's width counts characters,
// not bytes).
#include <cstddef>
#include <string_view>
#include <utility>

std::size_t CharacterCount(std::string_view utf8);

// The character at the start of UTF-8 text and its length in bytes; length 0
// when the text does not start with a well-formed sequence.
std::pair<char32_t, std::size_t> FirstCharacter(std::string_view utf8);
// Whether a character shows as itself: no control, format (bidi controls, zero
// widths), line or paragraph separator, nor one that is unassigned.
bool IsPrintable(char32_t c);

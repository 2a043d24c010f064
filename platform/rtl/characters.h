#pragma once
// How many characters UTF-8 text holds (a column's width counts characters,
// not bytes).
#include <cstddef>
#include <string_view>

std::size_t CharacterCount(std::string_view utf8);

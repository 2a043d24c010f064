#pragma once
// A text as an SQL string literal: in single quotes, each quote inside doubled.
// Only for writing a statement out as text; statements run with bound values.
#include <string>
#include <string_view>

std::string QuotedStr(std::string_view text);

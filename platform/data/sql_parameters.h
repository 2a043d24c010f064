#pragma once
// ":name" parameters of a statement text, as Firebird wants them: one "?" per
// mark. Marks inside quoted strings, quoted names and comments are text.
#include <string>
#include <string_view>
#include <vector>

struct PositionalSql {
  std::string text;                // the statement with "?" in place of each mark
  std::vector<std::string> names;  // the parameter of each "?", in order (a name may repeat)
};

PositionalSql ToPositional(std::string_view sql);

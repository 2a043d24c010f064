/*
 * Rewrites a statement's ":name" marks as "?" and records each mark's name in order, copying
 * quoted strings, quoted names and comments through unchanged. ToPositional walks the text once.
 * At each position SkipLiteral first says whether a literal or comment starts there. Only outside
 * those is a colon followed by a name character taken as a mark, and NameChar decides where the
 * name ends.
 */
#include "platform/data/sql_parameters.h"

#include <cctype>

namespace {

bool NameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// Index just past the quoted run or comment that starts at i (i itself when none starts there).
size_t SkipLiteral(std::string_view sql, size_t i) {
  const char c = sql[i];
  if (c == '\'' || c == '"') {
    size_t end = sql.find(c, i + 1);
    // Trace for 'a''b': the first find stops at index 2, the next quote follows, so the search
    // resumes at 4 and stops at 5, returning 6.
    while (end != std::string_view::npos && end + 1 < sql.size() && sql[end + 1] == c)
      end = sql.find(c, end + 2);  // a doubled quote stays inside
    // An unterminated quote or comment runs to the end of the text, so nothing after it becomes a
    // mark.
    return end == std::string_view::npos ? sql.size() : end + 1;
  }
  if (sql.substr(i, 2) == "--") {
    const size_t end = sql.find('\n', i);
    return end == std::string_view::npos ? sql.size() : end + 1;
  }
  if (sql.substr(i, 2) == "/*") {
    const size_t end = sql.find("*/", i + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
  }
  return i;
}

}  // namespace

PositionalSql ToPositional(std::string_view sql) {
  PositionalSql result;
  result.text.reserve(sql.size());
  for (size_t i = 0; i < sql.size();) {
    const size_t skipped = SkipLiteral(sql, i);
    if (skipped != i) {
      result.text.append(sql.substr(i, skipped - i));
      i = skipped;
    } else if (sql[i] == ':' && i + 1 < sql.size() && NameChar(sql[i + 1])) {
      size_t end = i + 1;
      while (end < sql.size() && NameChar(sql[end])) ++end;
      result.names.emplace_back(sql.substr(i + 1, end - i - 1));
      result.text += '?';
      i = end;
    } else {
      result.text += sql[i++];
    }
  }
  return result;
}

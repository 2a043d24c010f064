/*
 * Doubles each single quote while copying, so it's becomes 'it''s'.
 */
#include "platform/rtl/quoted_str.h"

std::string QuotedStr(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

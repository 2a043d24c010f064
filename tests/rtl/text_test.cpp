/*
 * Checks three UTF-8 text helpers: CharacterCount counts code points, so a four-byte emoji counts
 * as one. UpperCase capitalises Portuguese accented letters and leaves characters without a
 * capital unchanged. QuotedStr wraps text in single quotes and doubles each quote inside.
 */
#include <gtest/gtest.h>

#include "platform/rtl/characters.h"
#include "platform/rtl/quoted_str.h"
#include "platform/rtl/upper_case.h"

namespace {

TEST(CharacterCount, CountsCharactersNotBytes) {
  // Control characters count one each, like letters.
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0}, {"001", 3}, {"ÇÃO", 3}, {"€", 1}, {"a\x1b\n", 3}, {"😀x", 2},
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(CharacterCount(text), count) << text;
}

TEST(UpperCase, PortugueseLettersBecomeCapitals) {
  const std::pair<const char*, const char*> cases[] = {
      {"ana", "ANA"},
      {"ação", "AÇÃO"},
      {"pão de queijo", "PÃO DE QUEIJO"},
      {"água, café, maçã, avô, você", "ÁGUA, CAFÉ, MAÇÃ, AVÔ, VOCÊ"},
      {"d'ouro 10%", "D'OURO 10%"},
      {"÷ ß €", "÷ ß €"},  // no capital in the range: unchanged
      {"ÁÉ", "ÁÉ"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UpperCase(in), out) << in;
}

TEST(QuotedStr, DoublesQuotesInside) {
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(QuotedStr("12"), "'12'");
  EXPECT_EQ(QuotedStr("COPA D'OURO"), "'COPA D''OURO'");
  EXPECT_EQ(QuotedStr("'"), "''''");
}

}  // namespace

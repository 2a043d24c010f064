// The code page conversion: every byte of the back office's page comes back as
// it went, decomposed text is written composed, and what the page cannot hold
// becomes "?".
#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST(CodePage, ConvertsBetweenUtf8AndSingleBytes) {
  EXPECT_EQ(ToCodePage("AÇÃO", "WIN1252"), "A\xC7\xC3O");
  EXPECT_EQ(FromCodePage("A\xC7\xC3O", "WIN1252"), "AÇÃO");
  EXPECT_EQ(ToCodePage("€ ✓", "WIN1252"), "\x80 ?");  // no byte for the check mark
  EXPECT_EQ(ToCodePage("€", "ISO8859_1"), "?");
  EXPECT_EQ(ToCodePage("a\xC3", "WIN1252"), "a?");  // a broken sequence
  EXPECT_EQ(FromCodePage("\x80", "DOS850"), "Ç");
  EXPECT_THROW(ToCodePage("x", "NO_SUCH_PAGE"), std::invalid_argument);
}

TEST(CodePage, EveryByteComesBackAsItWent) {
  for (const char* page :
       {"WIN1252", "WIN1250", "WIN1251", "WIN1254", "WIN1255", "WIN1258", "ISO8859_1", "DOS850"}) {
    SCOPED_TRACE(page);
    std::string all;
    for (int b = 0; b < 256; ++b) {
      const std::string text = FromCodePage(Byte(b), page);
      if (b != '?' && text == "?") continue;  // no character even by number: see below
      EXPECT_EQ(ToCodePage(text, page), Byte(b)) << "byte " << b << " read as " << text;
      all += Byte(b);
    }
    EXPECT_EQ(ToCodePage(FromCodePage(all, page), page), all);
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += Byte(b);
  EXPECT_EQ(ToCodePage(FromCodePage(all, "WIN1252"), "WIN1252"), all) << "no byte is lost";
}

TEST(CodePage, AByteThePageLeavesUndefinedStandsForTheCodePointOfItsNumber) {
  const std::pair<int, const char*> cases[] = {
      {0x81, "\u0081"}, {0x8D, "\u008D"}, {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x9D, "\u009D"},
      {0x80, "€"},      {0x8E, "Ž"},      {0x9F, "Ÿ"},      {0xC9, "É"},
  };
  for (const auto& [byte, text] : cases) {
    EXPECT_EQ(FromCodePage(Byte(byte), "WIN1252"), text) << byte;
    EXPECT_EQ(ToCodePage(text, "WIN1252"), Byte(byte)) << byte;
  }
  // A client name as the back office stores it, with the bytes between letters.
  const std::string stored = "JOS\xC9 \x81\x8D\x8F\x90\x9D LTDA";
  EXPECT_EQ(FromCodePage(stored, "WIN1252"), "JOSÉ \u0081\u008D\u008F\u0090\u009D LTDA");
}

TEST(CodePage, AnUndefinedByteWhoseCodePointAnotherByteHoldsStaysUnread) {
  // ISO 8859-8 leaves 0xD7 undefined and writes "×" (U+00D7) as 0xAA.
  EXPECT_EQ(FromCodePage("\xD7", "ISO8859_8"), "?");
  EXPECT_EQ(FromCodePage("\xAA", "ISO8859_8"), "×");
  EXPECT_EQ(ToCodePage("×", "ISO8859_8"), "\xAA");
  EXPECT_EQ(FromCodePage("\xA1", "ISO8859_8"), "\u00A1");  // undefined too, and free
}

TEST(CodePage, PagesThatHoldALetterBackForAMarkReadTheirLetters) {
  EXPECT_EQ(FromCodePage("\xC3", "WIN1258"), "Ă");
  EXPECT_EQ(FromCodePage("\xE0", "WIN1255"), "א");
  EXPECT_EQ(ToCodePage("Ă", "WIN1258"), "\xC3");
}

TEST(CodePage, DecomposedTextIsWrittenAsItsComposedLetters) {
  const std::pair<std::string, std::string> cases[] = {
      {"A\u0301", "\xC1"},        // Á
      {"c\u0327", "\xE7"},        // ç
      {"a\u0303", "\xE3"},        // ã
      {"u\u0308", "\xFC"},        // ü
      {"E\u0302", "\xCA"},        // Ê
      {"a\u0300", "\xE0"},        // à
      {"JOA\u0303O", "JO\xC3O"},  // within a word
      {"A\u0301GUA E CAFE\u0301", "\xC1GUA E CAF\xC9"},
      {"MAC\u0327A\u0303 e\u0301 ç", "MA\xC7\xC3 \xE9 \xE7"},     // with composed letters too
      {std::string("a\0e\u0301", 5), std::string("a\0\xE9", 3)},  // a NUL inside stays
  };
  for (const auto& [typed, bytes] : cases) EXPECT_EQ(ToCodePage(typed, "WIN1252"), bytes) << typed;
}

TEST(CodePage, AMarkThePageCannotHoldEvenComposedIsStillAQuestionMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"o\u0304", "?"},            // ō exists, but not in WIN1252
      {"x\u0301", "x?"},           // no composed form at all
      {"e\u0301\u0301", "\xE9?"},  // the second accent has nothing left to join
      {"\u0301", "?"},
      {"\u212B", "\xC5"},  // the angstrom sign is Å once composed
  };
  for (const auto& [typed, bytes] : cases) EXPECT_EQ(ToCodePage(typed, "WIN1252"), bytes) << typed;
}

TEST(CodePage, APageThatHoldsTheMarksKeepsThemAsTyped) {
  EXPECT_EQ(ToCodePage("A\u0301", "WIN1258"), "A\xEC");
  EXPECT_EQ(ToCodePage("\u01AF\u0303", "WIN1258"), "\xDD\xDE");  // composed, no byte: "?"
}

}  // namespace

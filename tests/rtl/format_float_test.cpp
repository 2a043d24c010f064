/*
 * Checks FormatFloat with fixed pictures under English and Brazilian separators, and that calls
 * without settings use the global ones set by SetFormatSettings. It also checks that
 * FormatSettingsOfLocale falls back to '.' and ',' for a locale without separators or one it does
 * not know, and that FloatToStr gives the shortest general form. Tests that change the global
 * settings save them first and put them back at the end, so later tests see them unchanged.
 */
#include <gtest/gtest.h>

#include "platform/rtl/format_float.h"

namespace {

// Decimal separator first, thousands separator second: with kBrazilian, 1250 comes out as
// 1.250,00.
const TFormatSettings kEnglish{'.', ','};
const TFormatSettings kBrazilian{',', '.'};

struct Case {
  const char* picture;
  double value;
  const char* english;
  const char* brazilian;
};

TEST(FormatFloat, PicturesOfCaptionsAndGrids) {
  // The nearest double to 2.675 lies slightly below it, so expecting 2.68 means rounding the value
  // as typed, half away from zero. -0.001 rounds to zero and must lose its minus sign.
  const Case cases[] = {
      {"#,###,##0.00", 0, "0.00", "0,00"},
      {"#,###,##0.00", 12.5, "12.50", "12,50"},
      {"#,###,##0.00", 25, "25.00", "25,00"},
      {"#,###,##0.00", 1250, "1,250.00", "1.250,00"},
      {"#,###,##0.00", 1234.5, "1,234.50", "1.234,50"},
      {"#,###,##0.00", 131072.015625, "131,072.02", "131.072,02"},
      {"#,###,##0.00", 1234567890.126, "1,234,567,890.13", "1.234.567.890,13"},
      {"#,###,##0.00", 0.005, "0.01", "0,01"},      // half away from zero
      {"#,###,##0.00", 2.675, "2.68", "2,68"},      // as typed, not its binary neighbour
      {"#,###,##0.00", 9.999, "10.00", "10,00"},    // rounding carries into the integer
      {"#,###,##0.00", 999999.995, "1,000,000.00", "1.000.000,00"},
      {"#,###,##0.00", -1234.5, "-1,234.50", "-1.234,50"},
      {"#,###,##0.00", -0.001, "0.00", "0,00"},     // no minus before a zero
      {",0.00", 0.5, "0.50", "0,50"},
      {",0.00", 12345.678, "12,345.68", "12.345,68"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloat(c.picture, c.value, kEnglish), c.english) << c.picture << " " << c.value;
    EXPECT_EQ(FormatFloat(c.picture, c.value, kBrazilian), c.brazilian)
        << c.picture << " " << c.value;
  }
}

TEST(FormatFloat, UsesTheSettingsInForce) {
  const TFormatSettings saved = FormatSettings();
  SetFormatSettings(kBrazilian);
  EXPECT_EQ(FormatFloat("#,###,##0.00", 1250), "1.250,00");
  EXPECT_EQ(FloatToStr(2.5), "2,5");
  SetFormatSettings(kEnglish);
  EXPECT_EQ(FormatFloat("#,###,##0.00", 1250), "1,250.00");
  SetFormatSettings(saved);
}

TEST(FormatFloat, LocaleWithoutSeparatorsFallsBackToEnglish) {
  const TFormatSettings c = FormatSettingsOfLocale("C");
  EXPECT_EQ(c.DecimalSeparator, '.');
  EXPECT_EQ(c.ThousandSeparator, ',');
  const TFormatSettings unknown = FormatSettingsOfLocale("xx_NOWHERE.UTF-8");
  EXPECT_EQ(unknown.DecimalSeparator, '.');
}

TEST(FloatToStr, ShortestGeneralForm) {
  const TFormatSettings saved = FormatSettings();
  SetFormatSettings(kEnglish);
  EXPECT_EQ(FloatToStr(2), "2");
  EXPECT_EQ(FloatToStr(12.5), "12.5");
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  // A float argument goes through the same path and must show 3 with no fraction.
  EXPECT_EQ(FloatToStr(static_cast<float>(3)), "3");
  SetFormatSettings(saved);
}

}  // namespace

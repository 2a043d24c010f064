/*
 * Checks that StrToInt reads signed decimal int32 text, leading zeros and a plus sign included,
 * and throws EConvertError for empty, out-of-range, blank-padded, fractional or sign-only text.
 */
#include <gtest/gtest.h>

#include "platform/rtl/convert.h"

namespace {

TEST(StrToInt, AcceptsDecimalDigitsWithLeadingZeros) {
  const std::pair<const char*, int32_t> cases[] = {
      {"0", 0}, {"00", 0}, {"7", 7}, {"07", 7}, {"0150", 150},
      {"2147483647", 2147483647}, {"-5", -5}, {"+5", 5}, {"-2147483648", INT32_MIN},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(StrToInt, RefusesWhatIsNoInt32) {
  for (const char* text : {"", "99999999999", "2147483648", "1a", "a1", " 1", "1.0", "+", "-"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.ClassName(), "EConvertError");
      // The message must quote the rejected text, so for empty input it must contain two adjacent
      // single quotes.
      EXPECT_NE(std::string(e.what()).find(std::string("'") + text + "'"), std::string::npos);
    }
  }
}

}  // namespace

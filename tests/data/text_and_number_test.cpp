// Exact decimals and statement parameters, without a database.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/data/sql_parameters.h"
#include "platform/rtl/decimal.h"

namespace {

// Each case parses the text, cuts it to `scale` places and compares the printed result. "-0.009"
// cut to 2 shows that a negative value cut to zero prints "0.00" with no sign, and "7" shows that
// Cut pads to the scale.
TEST(Decimal, CutDropsDigitsTowardZero) {
  struct Case {
    const char* text;
    int scale;
    const char* cut;
  } cases[] = {{"3.336", 2, "3.33"}, {"-3.336", 2, "-3.33"}, {"0.29", 2, "0.29"},
               {"7", 2, "7.00"},     {"-0.009", 2, "0.00"},  {"12.999", 0, "12"},
               {"1e-3", 3, "0.001"}, {" 5.5 ", 1, "5.5"}};
  for (const Case& c : cases)
    EXPECT_EQ(Decimal::FromString(c.text).Cut(c.scale).ToString(), c.cut) << c.text;
}

// FromDouble must go through the shortest text that gives back the double, so 0.29 stays 0.29 and
// not its binary expansion. 1e30 is beyond the range and throws out_of_range.
TEST(Decimal, FromDoubleUsesTheShortestText) {
  EXPECT_EQ(Decimal::FromDouble(0.29).ToString(), "0.29");
  EXPECT_EQ(Decimal::FromDouble(3.336).Cut(2).ToString(), "3.33");
  EXPECT_EQ(Decimal::FromDouble(1e18).ToString(), "1000000000000000000");
  EXPECT_EQ(Decimal::FromDouble(-2.5e-3).ToString(), "-0.0025");
  EXPECT_THROW(Decimal::FromDouble(1e30), std::out_of_range);
}

TEST(Decimal, Arithmetic) {
  const Decimal price = Decimal::FromString("3.33"), discount = Decimal::FromString("0.5"),
                quantity = Decimal::FromString("3");
  // (3.33 - 0.5) * 3 = 2.83 * 3 = 8.49 exactly, with no binary rounding on the way.
  EXPECT_EQ(((price - discount) * quantity).ToString(), "8.49");
  EXPECT_EQ((price + discount).ToString(), "3.83");
  EXPECT_EQ(Decimal::FromString("0.1").ToDouble(), 0.1);
  EXPECT_EQ(Decimal::FromString("2.50"), Decimal::FromString("2.5"));
  EXPECT_LT(Decimal::FromString("-1"), Decimal::FromString("0.01"));
  // Malformed text throws invalid_argument. The twenty-digit number below is well formed but too
  // large, so it throws out_of_range instead.
  for (const char* bad : {"", "abc", "1.2.3", "--1", "1e", "."})
    EXPECT_THROW(Decimal::FromString(bad), std::invalid_argument) << bad;
  EXPECT_THROW(Decimal::FromString("99999999999999999999"), std::out_of_range);
}

// `:name` marks become `?` in order, and a repeated name is listed once per use with its case
// kept. Marks inside single quotes (including a doubled quote), double-quoted identifiers, line
// comments and block comments are left alone.
TEST(SqlParameters, MarksBecomePositionsOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from t where a = :a and b = :B",
       "select * from t where a = ? and b = ?",
       {"a", "B"}},
      {"where x = :x or y = :x", "where x = ? or y = ?", {"x", "x"}},
      {"where a = ':no' and \"b:c\" = :yes", "where a = ':no' and \"b:c\" = ?", {"yes"}},
      {"where a = 'it''s :no' and b = :b", "where a = 'it''s :no' and b = ?", {"b"}},
      {"-- :no\nwhere /* :no */ a = :a", "-- :no\nwhere /* :no */ a = ?", {"a"}},
      {"cast(:mesa as varchar(8191))", "cast(? as varchar(8191))", {"mesa"}},
      {"select 'a:' || x from t", "select 'a:' || x from t", {}},
  };
  for (const Case& c : cases) {
    const PositionalSql positional = ToPositional(c.sql);
    EXPECT_EQ(positional.text, c.text);
    EXPECT_EQ(positional.names, c.names) << c.sql;
  }
}

}  // namespace

#pragma once
// An exact decimal number: 64-bit units and a count of digits after the point
// (units 333, scale 2 is 3.33), as Firebird's NUMERIC/DECIMAL columns hold it.
// Results past the 64-bit range throw std::out_of_range.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

class Decimal {
 public:
  Decimal() = default;
  Decimal(int64_t units, int scale);

  // "-12.345", "7", "0.5"; blanks around are allowed. Anything else throws std::invalid_argument.
  static Decimal FromString(std::string_view text);
  // Through the double's shortest round-trip text, so 0.29 stays 0.29 and 3.336 stays 3.336.
  static Decimal FromDouble(double value);

  int64_t Units() const { return units_; }
  int Scale() const { return scale_; }

  // Exactly `scale` digits after the point: extra digits are dropped toward zero
  // (3.336 -> 3.33, -3.336 -> -3.33), missing ones are zeros.
  Decimal Cut(int scale) const;

  double ToDouble() const;
  std::string ToString() const;  // "3.33", "-0.05", "12"; digits as the scale gives them

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

 private:
  int64_t units_ = 0;
  int scale_ = 0;
};

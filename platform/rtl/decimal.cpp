#include "platform/rtl/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace {

constexpr int kMaxScale = 18;

int64_t Checked(__int128 value) {
  if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min())
    throw std::out_of_range("decimal value out of range");
  return static_cast<int64_t>(value);
}

// Powers up to 10^38 fit in __int128, which is why FromString limits digits and exponents to 38.
__int128 Pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Both operands at the larger scale.
std::pair<__int128, __int128> Aligned(const Decimal& a, const Decimal& b, int& scale) {
  // Example: 1.5 (15, 1) and 0.25 (25, 2) align at scale 2 as 150 and 25, so their sum is 175,
  // which is 1.75.
  scale = std::max(a.Scale(), b.Scale());
  return {a.Units() * Pow10(scale - a.Scale()), b.Units() * Pow10(scale - b.Scale())};
}

}  // namespace

Decimal::Decimal(int64_t units, int scale) : units_(units), scale_(scale) {
  if (scale < 0 || scale > kMaxScale) throw std::out_of_range("decimal scale out of range");
}

Decimal Decimal::FromString(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  const std::string_view original = text;
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  __int128 units = 0;
  int scale = 0, digits = 0;
  bool point = false, sawDigit = false;
  int exponent = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      sawDigit = true;
      // Leading zeros do not count toward the 38-digit limit, so "000123" is accepted; the limit
      // keeps units below 10^38 within __int128.
      if (units > 0 || c != '0') ++digits;
      if (digits > 38) throw std::out_of_range("decimal value out of range");
      units = units * 10 + (c - '0');
      if (point) ++scale;
    } else if (c == '.' && !point) {
      point = true;
    } else if ((c == 'e' || c == 'E') && sawDigit) {
      const auto rest = text.substr(i + 1);
      const char* end = rest.data() + rest.size();
      const char* from = rest.data() + (!rest.empty() && rest.front() == '+');
      auto [ptr, ec] = std::from_chars(from, end, exponent);
      if (ec != std::errc() || ptr != end || from == end)
        throw std::invalid_argument("'" + std::string(original) + "' is not a valid number");
      break;
    } else {
      throw std::invalid_argument("'" + std::string(original) + "' is not a valid number");
    }
  }
  if (!sawDigit)
    throw std::invalid_argument("'" + std::string(original) + "' is not a valid number");
  // Example: "1.5e2" is units 15, scale 1, exponent 2, giving scale -1 and then units 150, scale
  // 0. "1.5e-3" is units 15, scale 4, that is 0.0015.
  scale -= exponent;
  if (scale < 0) {
    if (scale < -38) throw std::out_of_range("decimal value out of range");
    units *= Pow10(-scale);
    scale = 0;
  }
  // Digits beyond 18 decimals are dropped toward zero; 19 decimals lose their last digit.
  while (scale > kMaxScale) {  // digits past what a scale can hold are cut
    units /= 10;
    --scale;
  }
  // The sign is applied to the 128-bit magnitude, so "-9223372036854775808" fits, while its
  // positive counterpart throws.
  return Decimal(Checked(negative ? -units : units), scale);
}

Decimal Decimal::FromDouble(double value) {
  if (!std::isfinite(value)) throw std::out_of_range("decimal value out of range");
  char buffer[64];
  // std::to_chars writes the shortest text that reads back as the same double, possibly in
  // exponent form; FromString handles both forms.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return FromString(std::string_view(buffer, end - buffer));
}

Decimal Decimal::Cut(int scale) const {
  if (scale < 0 || scale > kMaxScale) throw std::out_of_range("decimal scale out of range");
  // Widening multiplies the units and can overflow, so it is checked. For example, 3.3 cut to
  // scale 3 becomes 3300.
  if (scale >= scale_) return Decimal(Checked(units_ * Pow10(scale - scale_)), scale);
  // Integer division truncates toward zero: -3336 at scale 3 becomes -333 at scale 2, so -3.336
  // becomes -3.33.
  return Decimal(static_cast<int64_t>(units_ / Pow10(scale_ - scale)), scale);
}

double Decimal::ToDouble() const {
  // Integers below 2^53 are exact in a double, and so is every power of ten up to 10^22. With
  // scale at most 18, one division gives a correctly rounded result. Larger units go through text
  // and strtod instead.
  constexpr int64_t kExact = int64_t{1} << 53;
  if (units_ > -kExact && units_ < kExact)  // both exact: one correctly rounded division
    return static_cast<double>(units_) / static_cast<double>(static_cast<int64_t>(Pow10(scale_)));
  return std::strtod(ToString().c_str(), nullptr);
}

std::string Decimal::ToString() const {
  const bool negative = units_ < 0;
  // Negating in __int128 keeps the int64 minimum from overflowing.
  __int128 magnitude = units_;
  if (negative) magnitude = -magnitude;
  std::string digits;
  // The do-while loop makes zero produce "0" instead of empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude > 0);
  if (scale_ > 0) {
    // Pads with zeros so at least one digit precedes the point: units 5, scale 2 gives "5", then
    // "005", then "0.05".
    if (static_cast<int>(digits.size()) <= scale_)
      digits.insert(0, static_cast<size_t>(scale_ + 1 - static_cast<int>(digits.size())), '0');
    digits.insert(digits.size() - scale_, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  int scale;
  auto [x, y] = Aligned(a, b, scale);
  return Decimal(Checked(x + y), scale);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  int scale;
  auto [x, y] = Aligned(a, b, scale);
  return Decimal(Checked(x - y), scale);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  __int128 units = static_cast<__int128>(a.Units()) * b.Units();
  int scale = a.Scale() + b.Scale();
  // Example: 1.5 × 0.25 is 15 × 25 = 375 at scale 3, that is 0.375; scales above 18 are truncated
  // digit by digit.
  while (scale > kMaxScale) {
    units /= 10;
    --scale;
  }
  return Decimal(Checked(units), scale);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  int scale;
  auto [x, y] = Aligned(a, b, scale);
  // Because of the alignment, 1.50 and 1.5 compare equal.
  return x <=> y;
}

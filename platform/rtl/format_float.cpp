/*
 * Formats numbers for display. FormatFloat reads the picture with Parse and turns the value's
 * magnitude into rounded decimal digits with RoundedDigits. It then trims and pads the integer
 * part, groups it in threes, and adds the separators and sign from TFormatSettings. FloatToStr
 * only swaps the point in std::to_chars's shortest text for the regional separator.
 */
#include "platform/rtl/format_float.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The picture's features that FormatFloat acts on; other characters in the picture are ignored.
struct Picture {
  bool thousands = false;
  int decimals = 0;
  int minIntegerDigits = 0;
};

Picture Parse(std::string_view picture) {
  Picture p;
  const auto point = picture.find('.');
  const std::string_view integer = picture.substr(0, point);
  p.thousands = integer.find(',') != std::string_view::npos;
  // Example: "#,###,##0.00" has integer part "#,###,##0", which gives thousands true and
  // minIntegerDigits 1; its "00" gives decimals 2.
  for (char c : integer) p.minIntegerDigits += c == '0';
  if (point != std::string_view::npos)
    for (char c : picture.substr(point + 1)) p.decimals += c == '0' || c == '#';
  return p;
}

// The value's decimal digits rounded to `decimals` places, from its shortest
// round-trip text, so 2.675 rounds as the 2.675 the user typed.
std::string RoundedDigits(double magnitude, int decimals, int& integerDigits) {
  char buf[64];
  // Fixed notation with the shortest round-trip digits yields "2.675" rather than the binary
  // value's longer expansion, and never an exponent.
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed);
  std::string text(buf, res.ptr);
  const auto point = text.find('.');
  std::string intPart = text.substr(0, point);
  std::string fracPart = point == std::string::npos ? "" : text.substr(point + 1);
  // Only the first dropped digit decides the rounding: 2.675 at 2 places sees '5' and rounds up to
  // 2.68.
  const bool roundUp = static_cast<int>(fracPart.size()) > decimals && fracPart[decimals] >= '5';
  fracPart.resize(decimals, '0');
  std::string digits = intPart + fracPart;
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      // The extra '0' only lengthens intPart, so integerDigits counts the new digit: "1000" splits
      // as 10.00.
      intPart.insert(intPart.begin(), '0');
    } else {
      ++digits[i];
    }
  }
  integerDigits = static_cast<int>(intPart.size());
  return digits;
}

}  // namespace

std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  const Picture p = Parse(picture);
  int integerDigits = 0;
  std::string digits = RoundedDigits(std::fabs(value), p.decimals, integerDigits);
  std::string integer = digits.substr(0, integerDigits);
  const std::string fraction = digits.substr(integerDigits);

  const auto firstNonZero = integer.find_first_not_of('0');
  // A zero integer part becomes empty here and is refilled only to minIntegerDigits: 0.5 gives
  // "0.50" with ",0.00" but ".50" with "#.00".
  integer = firstNonZero == std::string::npos ? "" : integer.substr(firstNonZero);
  if (static_cast<int>(integer.size()) < p.minIntegerDigits)
    integer.insert(0, p.minIntegerDigits - integer.size(), '0');

  std::string grouped;
  for (size_t i = 0; i < integer.size(); ++i) {
    // A separator goes before every digit whose distance from the end is a multiple of three:
    // 1234567 becomes 1,234,567.
    if (p.thousands && i > 0 && (integer.size() - i) % 3 == 0) grouped += settings.ThousandSeparator;
    grouped += integer[i];
  }
  std::string result = grouped;
  if (p.decimals > 0) result += settings.DecimalSeparator + fraction;
  // A value that rounds to all zeros loses its sign: -0.001 at two places shows "0.00", not
  // "-0.00".
  const bool isZero = digits.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !isZero) result.insert(result.begin(), '-');
  return result;
}

std::string FormatFloat(std::string_view picture, double value) {
  return FormatFloat(picture, value, FormatSettings());
}

std::string FloatToStr(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, res.ptr);
  for (char& c : text)
    if (c == '.') c = FormatSettings().DecimalSeparator;
  return text;
}

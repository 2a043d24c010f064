#pragma once
// Whole numbers from text, as the keypads and entries hand them over.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A text that is no number of the wanted kind.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
  std::string ClassName() const { return "EConvertError"; }
};

// Decimal digits with an optional sign (leading zeros allowed) as a signed
// 32-bit integer; anything else, or a value past its range, throws EConvertError.
int32_t StrToInt(std::string_view text);

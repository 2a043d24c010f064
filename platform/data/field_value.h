#pragma once
// A value as the layer carries it between fields, parameters and the database:
// null, UTF-8 text, a whole number, a double, an exact decimal, a date and time,
// or the raw bytes of a blob.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/rtl/datetime.h"
#include "platform/rtl/decimal.h"

struct BlobBytes {
  std::string bytes;
  bool operator==(const BlobBytes&) const = default;
};

using FieldValue =
    std::variant<std::monostate, std::string, int64_t, double, Decimal, TDateTime, BlobBytes>;

// Conversions between the kinds; a text that is no number throws std::invalid_argument,
// a number past the range std::out_of_range.
std::string ValueText(
    const FieldValue& value);  // "" for null; "dd/mm/yyyy", "hh:nn:ss" or both for a date/time
double ValueDouble(const FieldValue& value);
Decimal ValueDecimal(const FieldValue& value);
TDateTime ValueDateTime(const FieldValue& value);  // null gives the zero date
std::string ShortestText(double value);            // "2", "12.5", "0.29"

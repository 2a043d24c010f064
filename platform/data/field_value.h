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

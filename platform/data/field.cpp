/*
 * TField is a view on one column of its query's current row. Reads go through the query's
 * CurrentValue. Writes go through Convert, which fits the value to the column type, and then
 * through the query's WriteValue. Readers such as AsInteger run their conversion inside Converted,
 * and Convert wraps its own, so a std::logic_error from a conversion surfaces as EDatabaseError
 * naming the field. Text output uses the regional decimal separator and drops trailing zeros.
 */
#include "platform/data/field.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/data/database_error.h"
#include "platform/data/query.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/format_settings.h"

namespace {

// The first `count` characters of UTF-8 text.
std::string CutCharacters(std::string text, int count) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes 10xxxxxx are skipped, so only a character's first byte is counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    // The cut falls on the first byte of character count+1: "ação" with count 2 cuts at byte 3,
    // before "ã", giving "aç".
    if (seen++ == count) {
      text.resize(i);
      break;
    }
  }
  return text;
}

// Number text with the regional decimal separator.
std::string Regional(std::string text) {
  for (char& c : text)
    if (c == '.') c = FormatSettings().DecimalSeparator;
  return text;
}

std::string FloatText(float value) {
  char buffer[32];
  // std::to_chars without a format gives the shortest text that reads back as the same float, so
  // 99999.99f prints as "99999.99", not as the double's longer digits.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// "12.50" -> "12.5", "3.00" -> "3".
std::string WithoutTrailingZeros(std::string text) {
  // Text without a point is left alone, so "100" keeps its zeros.
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

bool Numeric(TFieldType type) {
  switch (type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::BigInt:
    case TFieldType::Float:
    case TFieldType::Double:
    case TFieldType::Decimal:
      return true;
    default:
      return false;
  }
}

int64_t WholeNumber(const FieldValue& value, int64_t min, int64_t max) {
  // Cut(0) drops the fraction. A result outside [min, max], e.g. 40000 for SmallInt, throws
  // std::out_of_range, which the callers turn into EDatabaseError.
  const int64_t units = ValueDecimal(value).Cut(0).Units();
  if (units < min || units > max) throw std::out_of_range("value out of range");
  return units;
}

}  // namespace

TField::TField(TFDQuery& query, int index, std::string name, TFieldType type, int size, int scale)
    : query_(&query),
      index_(index),
      name_(std::move(name)),
      type_(type),
      size_(size),
      scale_(scale) {}

const FieldValue& TField::Value() const { return query_->CurrentValue(index_); }

void TField::Value(FieldValue value) { query_->WriteValue(index_, std::move(value)); }

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }

std::string TField::AsString() const {
  const FieldValue& value = Value();
  if (const auto* d = std::get_if<double>(&value))
    return Regional(type_ == TFieldType::Float ? FloatText(static_cast<float>(*d))
                                               : ShortestText(*d));
  if (const auto* d = std::get_if<Decimal>(&value))
    return Regional(WithoutTrailingZeros(d->ToString()));
  return ValueText(value);
}

namespace {

// Runs a conversion of the field's value; a value of the wrong kind becomes EDatabaseError.
template <class F>
auto Converted(const std::string& field, const char* as, F&& convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const std::logic_error& e) {  // invalid_argument, out_of_range
    throw EDatabaseError("EDatabaseError", "Field '" + field + "' as " + as + ": " + e.what());
  }
}

}  // namespace

int32_t TField::AsInteger() const {
  return Converted(name_, "an integer", [&] {
    return static_cast<int32_t>(WholeNumber(Value(), INT32_MIN, INT32_MAX));
  });
}

double TField::AsFloat() const {
  return Converted(name_, "a number", [&] { return ValueDouble(Value()); });
}

Decimal TField::AsDecimal() const {
  return Converted(name_, "a decimal", [&] {
    const FieldValue& value = Value();
    if (const auto* d = std::get_if<double>(&value); d && type_ == TFieldType::Float)
      return Decimal::FromString(FloatText(static_cast<float>(*d)));  // the float as it prints
    return ValueDecimal(value);
  });
}

TDateTime TField::AsDateTime() const {
  return Converted(name_, "a date", [&] { return ValueDateTime(Value()); });
}

std::string TField::AsBytes() const {
  const FieldValue& value = Value();
  if (const auto* blob = std::get_if<BlobBytes>(&value)) return blob->bytes;
  return ValueText(value);
}

void TField::AsString(std::string_view utf8) { Write(std::string(utf8)); }
// Widened to int64_t before Convert fits it to the column.
void TField::AsInteger(int32_t value) { Write(int64_t{value}); }
void TField::AsFloat(double value) { Write(value); }
void TField::AsDecimal(const Decimal& value) { Write(value); }
void TField::AsDateTime(const TDateTime& value) { Write(value); }
void TField::AsBytes(std::string bytes) { Write(BlobBytes{std::move(bytes)}); }
// Null skips Convert, which would pass it through unchanged anyway.
void TField::Clear() { Value(std::monostate{}); }

void TField::Write(const FieldValue& value) { Value(Convert(value)); }

FieldValue TField::Convert(const FieldValue& value) const {
  if (std::holds_alternative<std::monostate>(value)) return value;
  try {
    switch (type_) {
      case TFieldType::String: {
        std::string text = ValueText(value);
        // A Size() of 0 leaves the text whole.
        return size_ > 0 ? CutCharacters(std::move(text), size_) : text;
      }
      case TFieldType::SmallInt:
        return WholeNumber(value, INT16_MIN, INT16_MAX);
      case TFieldType::Integer:
        return WholeNumber(value, INT32_MIN, INT32_MAX);
      case TFieldType::BigInt:
        return WholeNumber(value, INT64_MIN, INT64_MAX);
      case TFieldType::Float: {
        const double d = ValueDouble(value);
        // A value beyond the float range throws instead of becoming infinity.
        if (std::abs(d) > std::numeric_limits<float>::max())
          throw std::out_of_range("value out of range");
        // Stored as a double holding exactly the single-precision value.
        return static_cast<double>(static_cast<float>(d));
      }
      case TFieldType::Double:
        return ValueDouble(value);
      case TFieldType::Decimal:
        return ValueDecimal(value).Cut(scale_);
      case TFieldType::Date: {
        TDateTime t = ValueDateTime(value);
        t.Hour = t.Minute = t.Second = t.Millisecond = 0;
        return t;
      }
      case TFieldType::Time: {
        TDateTime t = ValueDateTime(value);
        t.Year = t.Month = t.Day = 0;
        return t;
      }
      case TFieldType::DateTime:
        return ValueDateTime(value);
      case TFieldType::Blob:
      case TFieldType::Unknown:
        return value;
    }
  } catch (const std::logic_error& e) {
    throw EDatabaseError("EDatabaseError", "Cannot write field '" + name_ + "': " + e.what());
  }
  // Reached only when type_ holds a value that none of the cases names.
  return value;
}

std::string TField::DisplayText() const {
  if (IsNull()) return "";
  // The picture applies only to numeric columns; others fall back to AsString.
  if (!displayFormat_.empty() && Numeric(type_)) return FormatFloat(displayFormat_, AsFloat());
  return AsString();
}

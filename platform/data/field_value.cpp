/*
 * Converts a FieldValue variant into text, a double, a Decimal or a TDateTime. Each conversion
 * visits the held alternative with a set of lambdas merged by Overloaded. Text is parsed through
 * ParseDouble, and dates are printed through DateTimeText. A conversion that makes no sense for an
 * alternative throws std::invalid_argument.
 */
#include "platform/data/field_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Inherits every lambda's call operator, so one object given to std::visit picks the lambda for
// the held alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// A part that is all zero is left out. When both parts are zero, the date check comes first and
// the result is "00:00:00". Milliseconds are never printed, but a nonzero one still keeps the time
// part.
std::string DateTimeText(const TDateTime& t) {
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", t.Day, t.Month, t.Year);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  const bool noDate = t.Year == 0 && t.Month == 0 && t.Day == 0;
  const bool noTime = t.Hour == 0 && t.Minute == 0 && t.Second == 0 && t.Millisecond == 0;
  if (noDate) return time;
  if (noTime) return date;
  return std::string(date) + " " + time;
}

// Spaces and tabs are trimmed and one leading '+' is dropped, because std::from_chars takes no
// plus sign. The rest must parse in full, so "12abc", "++1", "inf" or an out-of-range value
// throws.
double ParseDouble(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  // Empty or blank text throws here, before front() is read on an empty view.
  if (first == std::string_view::npos) throw std::invalid_argument("'' is not a valid number");
  text = text.substr(first, last - first + 1);
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid number");
  return value;
}

}  // namespace

std::string ShortestText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string ValueText(const FieldValue& value) {
  return std::visit(Overloaded{[](std::monostate) { return std::string(); },
                               [](const std::string& s) { return s; },
                               [](int64_t i) { return std::to_string(i); },
                               [](double d) { return ShortestText(d); },
                               [](const Decimal& d) { return d.ToString(); },
                               [](const TDateTime& t) { return DateTimeText(t); },
                               [](const BlobBytes& b) { return b.bytes; }},
                    value);
}

double ValueDouble(const FieldValue& value) {
  return std::visit(
      Overloaded{
          [](std::monostate) { return 0.0; }, [](const std::string& s) { return ParseDouble(s); },
          [](int64_t i) { return static_cast<double>(i); }, [](double d) { return d; },
          [](const Decimal& d) { return d.ToDouble(); },
          [](const TDateTime&) -> double { throw std::invalid_argument("a date is no number"); },
          [](const BlobBytes&) -> double { throw std::invalid_argument("a blob is no number"); }},
      value);
}

Decimal ValueDecimal(const FieldValue& value) {
  return std::visit(
      Overloaded{
          [](std::monostate) { return Decimal(); },
          [](const std::string& s) { return Decimal::FromString(s); },
          [](int64_t i) { return Decimal(i, 0); }, [](double d) { return Decimal::FromDouble(d); },
          [](const Decimal& d) { return d; },
          [](const TDateTime&) -> Decimal { throw std::invalid_argument("a date is no number"); },
          [](const BlobBytes&) -> Decimal { throw std::invalid_argument("a blob is no number"); }},
      value);
}

TDateTime ValueDateTime(const FieldValue& value) {
  if (const auto* t = std::get_if<TDateTime>(&value)) return *t;
  if (std::holds_alternative<std::monostate>(value)) return TDateTime{};
  throw std::invalid_argument("'" + ValueText(value) + "' is no date or time");
}

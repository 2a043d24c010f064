#pragma once
// A statement parameter (":name" in the statement text). Its value is bound by
// the statement's own description of the slot when the statement runs: text is
// cut to the slot's width, decimals to its scale. Owned by its TFDQuery.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/field_value.h"

class TParam {
 public:
  explicit TParam(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  void AsString(std::string_view utf8) { value_ = std::string(utf8); }
  void AsInteger(int32_t value) { value_ = int64_t{value}; }
  void AsFloat(double value) { value_ = value; }
  void AsDecimal(const Decimal& value) { value_ = value; }
  void AsDateTime(const TDateTime& value) { value_ = value; }
  void AsBytes(std::string bytes) { value_ = BlobBytes{std::move(bytes)}; }
  void Clear() { value_ = std::monostate{}; }  // null

  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  const FieldValue& Value() const { return value_; }

 private:
  std::string name_;
  FieldValue value_;
};

#pragma once
// One column of a query's current row. Made and owned by its TFDQuery; valid
// while the query lives (fields taken from a result live until the query's
// statement changes or a reopen returns other columns). Writing needs the query
// in Insert or Edit state. A field of a closed or empty query reads as "", 0,
// 0.0 or null, without error.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/field_value.h"

class TFDQuery;

enum class TFieldType {
  Unknown,
  String,
  SmallInt,
  Integer,
  BigInt,
  Float /*4-byte*/,
  Double,
  Decimal /*scaled int64*/,
  Date,
  Time,
  DateTime,
  Blob
};

class TField {
 public:
  TField(TFDQuery& query, int index, std::string name, TFieldType type, int size, int scale);

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }    // characters for text; 0 when unbounded
  int Scale() const { return scale_; }  // digits after the point for Decimal
  bool IsNull() const;

  // A number gives its shortest general text ("2", "12.5"; a Float column the
  // float's own, so 99999.99 stays "99999.99"); a date "dd/mm/yyyy", a time
  // "hh:nn:ss", a timestamp both. Text written is cut to Size() characters.
  std::string AsString() const;
  void AsString(std::string_view utf8);
  int32_t AsInteger() const;  // a fraction is dropped toward zero
  void AsInteger(int32_t value);
  // Decimal columns cut (not round) to Scale() on write; Float columns keep single precision.
  double AsFloat() const;
  void AsFloat(double value);
  Decimal AsDecimal() const;
  void AsDecimal(const Decimal& value);
  TDateTime AsDateTime() const;
  void AsDateTime(const TDateTime& value);
  std::string AsBytes() const;  // blobs; the text of other columns
  void AsBytes(std::string bytes);
  void Clear();  // null

  std::string DisplayFormat() const { return displayFormat_; }
  void DisplayFormat(std::string picture) { displayFormat_ = std::move(picture); }  // e.g. ",0.00"
  // AsString, or FormatFloat(DisplayFormat, AsFloat) when a format is set; "" for null.
  std::string DisplayText() const;

  // The value of the current row as the layer stores it (null when there is no row).
  const FieldValue& Value() const;

 private:
  friend class TFDQuery;
  // Stores a value already converted to this field's type (see Convert).
  void Value(FieldValue value);
  // The value converted to this field's type: text cut to the width, decimals
  // cut to the scale, Float rounded to single precision. Throws EDatabaseError
  // for a value of a kind the column cannot hold (text that is no number, ...).
  FieldValue Convert(const FieldValue& value) const;
  void Write(const FieldValue& value);

  TFDQuery* query_;
  int index_;
  std::string name_;
  TFieldType type_;
  int size_;
  int scale_;
  std::string displayFormat_;
};

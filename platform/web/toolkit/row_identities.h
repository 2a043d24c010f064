#pragma once
// The identities of a grid's rows as one rendering showed them: each row is
// named by the values of its query's key fields (the update table's key
// columns) when the rows hold them all, else by all of its fields. Kept as one
// run of bytes with an end per row, so a long list costs a few bytes a row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TFDQuery;
class TField;

class RowIdentities {
 public:
  RowIdentities() = default;  // no rows
  // Names the rows by the fields that identify the query's rows now; rows are
  // added while the query keeps those fields.
  explicit RowIdentities(TFDQuery& query);

  void AddCurrentRow();  // of the query given at construction; it must be on a row
  std::size_t Size() const { return ends_.size(); }
  std::string_view operator[](std::size_t index) const;  // index < Size()
  const std::vector<std::string>& Names() const { return names_; }
  bool operator==(const RowIdentities& other) const;

  // The fields of these names in the query; empty when it lacks one of them.
  std::vector<const TField*> FieldsIn(TFDQuery& query) const;
  // The identity of the current row by fields from FieldsIn.
  static std::string Of(const std::vector<const TField*>& fields);

 private:
  std::vector<std::string> names_;
  std::vector<const TField*> fields_;
  std::string bytes_;
  std::vector<uint32_t> ends_;
};

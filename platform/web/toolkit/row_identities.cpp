/*
 * Encodes the identifying field values of each row into one byte string, with a cumulative end
 * offset per row, so two renderings can be compared row by row or as a whole. The constructor
 * picks the field names: the query's key fields when every one is present, otherwise every field.
 * FieldsIn resolves those names against a query, and Of or AddCurrentRow encode the current row.
 * Each value is tagged with its variant index and is then written at a fixed width or after a
 * length.
 */
#include "platform/web/toolkit/row_identities.h"

#include <cstring>
#include <functional>
#include <type_traits>

#include "platform/data/field.h"
#include "platform/data/query.h"

namespace {

template <class T>
void AppendRaw(std::string& out, const T& value) {
  // Copying an object's bytes with memcpy is defined only for trivially copyable types, so any
  // other type fails at compile time.
  static_assert(std::is_trivially_copyable_v<T>);
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.append(raw, sizeof(T));
}

// A blob enters by its length and a 64-bit digest: a picture's bytes would
// make a list's identities as heavy as its pictures.
uint64_t Digest(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// The kind first, then a fixed width or a length before the bytes: two rows
// have the same encoding only when their values are the same.
void AppendValue(std::string& out, const FieldValue& value) {
  // The variant index tags the kind, so an int64_t 0 and a double 0.0, whose bytes are all zero,
  // still encode differently.
  out.push_back(static_cast<char>(value.index()));
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>) {
          // A string is a 4-byte length followed by its bytes, so "ab" takes 6 bytes.
          AppendRaw(out, static_cast<uint32_t>(v.size()));
          out += v;
        } else if constexpr (std::is_same_v<V, int64_t> || std::is_same_v<V, double>) {
          AppendRaw(out, v);
        } else if constexpr (std::is_same_v<V, Decimal>) {
          AppendRaw(out, v.Units());
          AppendRaw(out, v.Scale());
        } else if constexpr (std::is_same_v<V, TDateTime>) {
          // A date-time is 7 ints in a fixed order, in native byte order.
          for (int part : {v.Year, v.Month, v.Day, v.Hour, v.Minute, v.Second, v.Millisecond})
            AppendRaw(out, part);
        } else if constexpr (std::is_same_v<V, BlobBytes>) {
          AppendRaw(out, static_cast<uint64_t>(v.bytes.size()));
          AppendRaw(out, Digest(v.bytes));
        }
      },
      value);
}

}  // namespace

RowIdentities::RowIdentities(TFDQuery& query) {
  for (const std::string& key : query.KeyFields()) {
    // A single missing key field drops the names collected so far, so the fallback below uses
    // every field and never a partial key.
    if (!query.FindField(key)) {
      names_.clear();
      break;
    }
    names_.push_back(key);
  }
  if (names_.empty())
    for (int i = 0; i < query.FieldCount(); ++i) names_.push_back(query.Fields(i).FieldName());
  // The fields are resolved once here, and AddCurrentRow reads their current values through these
  // pointers.
  fields_ = FieldsIn(query);
}

std::vector<const TField*> RowIdentities::FieldsIn(TFDQuery& query) const {
  std::vector<const TField*> fields;
  for (const std::string& name : names_) {
    const TField* field = query.FindField(name);
    // A single missing name yields an empty list, not a partial one, and Of then returns an empty
    // identity.
    if (!field) return {};
    fields.push_back(field);
  }
  return fields;
}

std::string RowIdentities::Of(const std::vector<const TField*>& fields) {
  std::string identity;
  for (const TField* field : fields) AppendValue(identity, field->Value());
  return identity;
}

void RowIdentities::AddCurrentRow() {
  for (const TField* field : fields_) AppendValue(bytes_, field->Value());
  // ends_ holds cumulative ends, so rows of 5 and 3 bytes give ends 5 and 8.
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
}

std::string_view RowIdentities::operator[](std::size_t index) const {
  // Row i runs from the previous row's end to its own end: with ends 5 and 8, row 1 is the 3 bytes
  // from offset 5.
  const uint32_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(bytes_).substr(begin, ends_[index] - begin);
}

bool RowIdentities::operator==(const RowIdentities& other) const {
  // The names are compared too, so equal bytes under a different choice of fields do not count as
  // the same rows.
  return names_ == other.names_ && ends_ == other.ends_ && bytes_ == other.bytes_;
}

/*
 * Converts field values to and from Firebird message buffers, one slot at a time. DescribeSlots
 * copies each parameter's or column's type, length, scale and buffer offsets out of the statement
 * metadata into a Slot. ColumnOf turns a Slot into the field description a result column is shown
 * with. WriteSlot sets the slot's null flag and hands non-null values to Write, which switches on
 * the slot type; ReadSlot does the reverse. Blobs are written and read in segments through the
 * attachment and transaction in MessageContext, and text passes through the context's code page
 * both ways.
 */
#include "platform/data/message_codec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/data/database_error.h"
#include "platform/rtl/codepage.h"

using namespace Firebird;

namespace {

constexpr unsigned kTextBlob = 1;
// Largest segment written per putSegment call, and the size of ReadBlob's stack buffer.
constexpr unsigned kSegment = 32768;
// Example: 250 ms is stored as 2500 fractions.
constexpr unsigned kFractionsPerMillisecond = 10;  // ISC_TIME counts 1/10000 s

// memcpy lets a value sit at any buffer offset whatever its alignment, in native byte order.
template <class T>
void Put(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <class T>
T Get(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The first `width` characters of single-byte text.
std::string_view CutTo(std::string_view bytes, unsigned width) {
  // Cuts by bytes, not characters: width 5 turns "abcdefg" into "abcde"; shorter text passes
  // unchanged.
  return bytes.size() > width ? bytes.substr(0, width) : bytes;
}

// BlobBytes go to the database as they are; every other value is first rendered as text, then
// converted to the connection's code page.
std::string DatabaseBytes(const FieldValue& value, const std::string& codepage) {
  if (const auto* blob = std::get_if<BlobBytes>(&value)) return blob->bytes;
  return ToCodePage(ValueText(value), codepage);
}

// Creates a blob under the context's transaction and returns its id for the slot. A 70000-byte
// value goes out as segments of 32768, 32768 and 4464 bytes; empty input writes no segment but
// still closes the blob. If a put or the close throws, the blob is released and the exception
// passes on.
ISC_QUAD WriteBlob(const MessageContext& context, std::string_view bytes) {
  ISC_QUAD id{};
  IBlob* blob =
      context.attachment->createBlob(&context.status, context.transaction, &id, 0, nullptr);
  try {
    for (size_t at = 0; at < bytes.size(); at += kSegment) {
      const auto piece = bytes.substr(at, kSegment);
      blob->putSegment(&context.status, static_cast<unsigned>(piece.size()), piece.data());
    }
    blob->close(&context.status);
  } catch (...) {
    blob->release();
    throw;
  }
  return id;
}

// Appends `got` bytes after every getSegment result other than RESULT_NO_DATA, so a value longer
// than one buffer is read across several calls.
std::string ReadBlob(const MessageContext& context, ISC_QUAD id) {
  IBlob* blob = context.attachment->openBlob(&context.status, context.transaction, &id, 0, nullptr);
  std::string bytes;
  try {
    char buffer[kSegment];
    unsigned got = 0;
    while (blob->getSegment(&context.status, sizeof buffer, buffer, &got) !=
           IStatus::RESULT_NO_DATA)
      bytes.append(buffer, got);
    blob->close(&context.status);
  } catch (...) {
    blob->release();
    throw;
  }
  return bytes;
}

// Exact units at the slot's scale, checked against the slot's integer size.
int64_t ScaledUnits(const Slot& slot, const FieldValue& value, int64_t min, int64_t max) {
  // Firebird scale -2 means two digits after the point, so the value is cut to two places and its
  // units (1234 for 12.34) must fit the slot's integer type.
  const Decimal cut = ValueDecimal(value).Cut(-slot.scale);
  if (cut.Units() < min || cut.Units() > max) throw std::out_of_range("value out of range");
  return cut.Units();
}

// `data` already points at the slot's offset; the null flag has been set by WriteSlot, so only
// non-null values arrive here.
void Write(const MessageContext& context, const Slot& slot, const FieldValue& value,
           unsigned char* data) {
  switch (slot.type) {
    case SQL_VARYING: {
      // VARYING layout: a 16-bit byte count, then that many bytes, cut to the slot's declared
      // length.
      const std::string bytes = DatabaseBytes(value, context.codepage);
      const std::string_view cut = CutTo(bytes, slot.length);
      Put<uint16_t>(data, static_cast<uint16_t>(cut.size()));
      std::memcpy(data + sizeof(uint16_t), cut.data(), cut.size());
      return;
    }
    case SQL_TEXT: {  // fixed width: blanks fill the rest
      const std::string bytes = DatabaseBytes(value, context.codepage);
      const std::string_view cut = CutTo(bytes, slot.length);
      // Example: length 5 and "ab" store "ab" followed by three blanks.
      std::memset(data, ' ', slot.length);
      std::memcpy(data, cut.data(), cut.size());
      return;
    }
    case SQL_SHORT:
      Put<int16_t>(data, static_cast<int16_t>(ScaledUnits(slot, value, INT16_MIN, INT16_MAX)));
      return;
    case SQL_LONG:
      Put<int32_t>(data, static_cast<int32_t>(ScaledUnits(slot, value, INT32_MIN, INT32_MAX)));
      return;
    case SQL_INT64:
      Put<int64_t>(data, ScaledUnits(slot, value, INT64_MIN, INT64_MAX));
      return;
    case SQL_FLOAT: {
      const double d = ValueDouble(value);
      // A double beyond float's range throws here instead of being narrowed.
      if (std::fabs(d) > std::numeric_limits<float>::max())
        throw std::out_of_range("value out of range");
      Put<float>(data, static_cast<float>(d));
      return;
    }
    case SQL_DOUBLE:
      Put<double>(data, ValueDouble(value));
      return;
    case SQL_BOOLEAN:
      // Any non-zero number is stored as true.
      Put<FB_BOOLEAN>(data, ValueDouble(value) != 0 ? FB_TRUE : FB_FALSE);
      return;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP: {
      // One TDateTime is encoded both as date and as time; only the part the slot type needs is
      // stored, and TIMESTAMP stores both.
      const TDateTime t = ValueDateTime(value);
      const ISC_DATE date = context.util->encodeDate(t.Year, t.Month, t.Day);
      const ISC_TIME time = context.util->encodeTime(t.Hour, t.Minute, t.Second,
                                                     t.Millisecond * kFractionsPerMillisecond);
      if (slot.type == SQL_TYPE_DATE) Put(data, date);
      if (slot.type == SQL_TYPE_TIME) Put(data, time);
      if (slot.type == SQL_TIMESTAMP) Put(data, ISC_TIMESTAMP{date, time});
      return;
    }
    case SQL_BLOB: {
      const std::string bytes = DatabaseBytes(value, context.codepage);
      // The slot holds only the new blob's id; its bytes are already in the database.
      Put(data, WriteBlob(context, bytes));
      return;
    }
    case SQL_NULL:  // "? is null": only the null flag counts
      return;
    default:
      // The invalid_argument is turned into EDatabaseError naming the parameter by WriteSlot.
      throw std::invalid_argument("unsupported type " + std::to_string(slot.type));
  }
}

}  // namespace

std::vector<Slot> DescribeSlots(ThrowStatusWrapper& status, IMessageMetadata* metadata) {
  // One Slot per metadata entry, filled by index. Clearing bit 0 removes the nullable marker, so
  // an odd type code n+1 becomes n.
  std::vector<Slot> slots(metadata->getCount(&status));
  for (unsigned i = 0; i < slots.size(); ++i) {
    Slot& slot = slots[i];
    slot.name = metadata->getAlias(&status, i);
    slot.type = metadata->getType(&status, i) & ~1u;
    slot.subType = metadata->getSubType(&status, i);
    slot.length = metadata->getLength(&status, i);
    slot.scale = metadata->getScale(&status, i);
    slot.offset = metadata->getOffset(&status, i);
    slot.nullOffset = metadata->getNullOffset(&status, i);
  }
  return slots;
}

ColumnInfo ColumnOf(const Slot& slot) {
  // Integer types with a negative scale show as Decimal whatever their width; BOOLEAN shows as
  // SmallInt.
  const auto type = [&]() {
    if (slot.scale < 0 &&
        (slot.type == SQL_SHORT || slot.type == SQL_LONG || slot.type == SQL_INT64))
      return TFieldType::Decimal;
    switch (slot.type) {
      case SQL_VARYING:
      case SQL_TEXT:
        return TFieldType::String;
      case SQL_SHORT:
      case SQL_BOOLEAN:
        return TFieldType::SmallInt;
      case SQL_LONG:
        return TFieldType::Integer;
      case SQL_INT64:
        return TFieldType::BigInt;
      case SQL_FLOAT:
        return TFieldType::Float;
      case SQL_DOUBLE:
        return TFieldType::Double;
      case SQL_TYPE_DATE:
        return TFieldType::Date;
      case SQL_TYPE_TIME:
        return TFieldType::Time;
      case SQL_TIMESTAMP:
        return TFieldType::DateTime;
      case SQL_BLOB:
        return TFieldType::Blob;
      default:
        return TFieldType::Unknown;
    }
  }();
  const bool text = type == TFieldType::String;
  // Width is set only for text and is the slot's byte length; the scale is negated, so Firebird's
  // -2 becomes 2 digits.
  return {slot.name, type, text ? static_cast<int>(slot.length) : 0, -slot.scale};
}

void WriteSlot(const MessageContext& context, const Slot& slot, const FieldValue& value,
               unsigned char* buffer, std::string_view name) {
  const bool null = std::holds_alternative<std::monostate>(value);
  // -1 marks null and 0 marks a value; the flag is written before any data, and a null leaves the
  // data area untouched.
  Put<int16_t>(buffer + slot.nullOffset, null ? -1 : 0);
  if (null) return;
  try {
    Write(context, slot, value, buffer + slot.offset);
  } catch (const std::logic_error& e) {  // invalid_argument, out_of_range
    throw EDatabaseError("EDatabaseError", "Cannot write '" + std::string(name) + "': " + e.what());
  }
}

FieldValue ReadSlot(const MessageContext& context, const Slot& slot, const unsigned char* buffer) {
  // Any non-zero null flag reads as null.
  if (Get<int16_t>(buffer + slot.nullOffset) != 0) return std::monostate{};
  const unsigned char* data = buffer + slot.offset;
  const auto scaled = [&](int64_t units) -> FieldValue {
    // Example: units 1234 at scale -2 become Decimal(1234, 2), i.e. 12.34.
    if (slot.scale < 0) return Decimal(units, -slot.scale);
    return units;
  };
  switch (slot.type) {
    case SQL_VARYING: {
      const auto length = Get<uint16_t>(data);
      return FromCodePage({reinterpret_cast<const char*>(data) + sizeof(uint16_t), length},
                          context.codepage);
    }
    case SQL_TEXT: {
      std::string_view bytes(reinterpret_cast<const char*>(data), slot.length);
      while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
      return FromCodePage(bytes, context.codepage);
    }
    case SQL_SHORT:
      return scaled(Get<int16_t>(data));
    case SQL_LONG:
      return scaled(Get<int32_t>(data));
    case SQL_INT64:
      return scaled(Get<int64_t>(data));
    case SQL_FLOAT:
      return static_cast<double>(Get<float>(data));
    case SQL_DOUBLE:
      return Get<double>(data);
    case SQL_BOOLEAN:
      // Read back as 0 or 1, matching Write, which accepts any number.
      return int64_t{Get<FB_BOOLEAN>(data) ? 1 : 0};
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP: {
      TDateTime t;
      // Parts a slot does not carry stay zero: a DATE reads with time 00:00:00.000, and a TIME
      // with year, month and day 0.
      unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fractions = 0;
      if (slot.type == SQL_TIMESTAMP) {
        const auto stamp = Get<ISC_TIMESTAMP>(data);
        context.util->decodeDate(stamp.timestamp_date, &year, &month, &day);
        context.util->decodeTime(stamp.timestamp_time, &hour, &minute, &second, &fractions);
      } else if (slot.type == SQL_TYPE_DATE) {
        context.util->decodeDate(Get<ISC_DATE>(data), &year, &month, &day);
      } else {
        context.util->decodeTime(Get<ISC_TIME>(data), &hour, &minute, &second, &fractions);
      }
      t.Year = static_cast<int>(year);
      t.Month = static_cast<int>(month);
      t.Day = static_cast<int>(day);
      t.Hour = static_cast<int>(hour);
      t.Minute = static_cast<int>(minute);
      t.Second = static_cast<int>(second);
      // Example: 2505 fractions give 250 ms; the sub-millisecond digit is dropped.
      t.Millisecond = static_cast<int>(fractions / kFractionsPerMillisecond);
      return t;
    }
    case SQL_BLOB: {
      std::string bytes = ReadBlob(context, Get<ISC_QUAD>(data));
      // Only blobs of the text subtype are decoded through the code page; every other subtype
      // comes back as raw bytes.
      if (slot.subType == kTextBlob) return FromCodePage(bytes, context.codepage);
      return BlobBytes{std::move(bytes)};
    }
    default:
      // Types the codec does not handle read as null.
      return std::monostate{};
  }
}

#pragma once
// Values in and out of Firebird message buffers, one slot at a time, as the
// statement's own metadata describes the slot. Internal to platform/data.
#include <firebird/Interface.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/field.h"
#include "platform/data/field_value.h"

// One parameter or column of a message.
struct Slot {
  std::string name;   // the column's alias (results)
  unsigned type = 0;  // SQL_VARYING, SQL_LONG, ... without the null bit
  int subType = 0;
  unsigned length = 0;  // bytes of data
  int scale = 0;        // Firebird's: minus the digits after the point
  unsigned offset = 0, nullOffset = 0;
};

std::vector<Slot> DescribeSlots(Firebird::ThrowStatusWrapper& status,
                                Firebird::IMessageMetadata* metadata);

// The field that shows a result column: type, width in characters, digits after the point.
struct ColumnInfo {
  std::string name;
  TFieldType type;
  int size;
  int scale;
};
ColumnInfo ColumnOf(const Slot& slot);

// What reading and writing need besides the buffer: blobs live in the
// attachment and transaction, text travels in the code page.
struct MessageContext {
  Firebird::ThrowStatusWrapper& status;
  Firebird::IUtil* util;
  Firebird::IAttachment* attachment;
  Firebird::ITransaction* transaction;
  const std::string& codepage;
};

// Converts the value to the slot's type and stores it: text in the code page
// cut to the slot's width, exact decimals cut to its scale, FLOAT in single
// precision. A value the slot cannot hold throws EDatabaseError naming the
// parameter or column `name`.
void WriteSlot(const MessageContext& context, const Slot& slot, const FieldValue& value,
               unsigned char* buffer, std::string_view name);
// The slot's value: text in UTF-8 (CHAR without its trailing blanks), whole
// numbers as int64, scaled ones as Decimal, text blobs as text, others as bytes.
FieldValue ReadSlot(const MessageContext& context, const Slot& slot, const unsigned char* buffer);

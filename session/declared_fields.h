#pragma once
// The columns that the session's queries declare, by table: names, types and
// widths as the back office's database has them. A query with declared fields
// has them even while it is closed.
#include <initializer_list>

#include "platform/data/query.h"

struct FieldDeclaration {
  const char* name;
  TFieldType type;
  int size = 0;
  int scale = 0;
};
using FieldList = std::initializer_list<FieldDeclaration>;

extern const FieldList kComisFields;
extern const FieldList kLojaFields;
extern const FieldList kCabesperaFields;
extern const FieldList kMercesperaFields;
extern const FieldList kMercesperaWebFields;  // mercesperaweb and mercesperawebtemp
extern const FieldList kClientesFields;
extern const FieldList kProdutoFields;        // cdmrc, descrmerc, prvenda1, foto
extern const FieldList kAdicionalFields;      // cdmrc, descrmerc, prvenda1
extern const FieldList kObsFields;

void Declare(TFDQuery& query, FieldList fields);

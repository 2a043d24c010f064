#pragma once
// A named statement on a connection. Open prepares a select; its rows are all
// fetched into memory when first read (with the parameters as they were at Open);
// a failure there, a lost attachment too, throws from that read and closes the query.
// Rows are changed through Insert/Edit/Post into the update table.
// Statements are prepared once per attachment and reused. Used by one thread
// at a time (its connection's). Failures throw EDatabaseError.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/field.h"
#include "platform/data/param.h"

class EDatabaseError;
class TFDConnection;
struct Argument;
struct PreparedStatement;

enum class TDataSetState { Inactive, Browse, Insert, Edit };

class TFDQuery {
 public:
  TFDQuery(TFDConnection& connection, std::string name);
  ~TFDQuery();
  TFDQuery(const TFDQuery&) = delete;
  TFDQuery& operator=(const TFDQuery&) = delete;

  const std::string& Name() const { return name_; }
  // Replaces the statement (closes the query first); ":name" marks a parameter.
  void SQL(std::string text);
  const std::string& SQL() const { return sql_; }
  TParam& ParamByName(std::string_view name);  // case-insensitive; throws for an unknown name

  void Open();     // prepares the select (a bad one fails here); connects on demand
  void Close();    // drops rows and an unposted insert/edit; statement and params kept
  void ExecSQL();  // runs a statement that returns no rows
  bool Active() const { return state_ != TDataSetState::Inactive; }

  // Reading rows (these, field values, Edit) fetches them first; a failed fetch
  // throws from that read and closes the query, so its next Open reads again.
  bool IsEmpty() { return RecordCount() == 0; }
  bool Eof();
  int RecordCount();
  // Moving to another row first posts a pending insert or edit.
  void First();
  void Next();  // past the last row: Eof() and the last row stays current
  int RecNo();  // current row, one-based; 0 when none
  void RecNo(int oneBased);

  // Case-insensitive; throws EDatabaseError for an unknown name.
  TField& FieldByName(std::string_view name);
  TField* FindField(std::string_view name);
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index);

  // Declared fields: the field list a query has even when closed (name, type, width, scale).
  void DeclareField(std::string name, TFieldType type, int size = 0, int scale = 0);

  // Posted rows go to this table; key columns "MESA;ITEM".
  void UpdateTable(std::string table, std::string keyFields);
  const std::vector<std::string>& KeyFields() const { return keyFields_; }
  // The field takes `next value for generator` at Insert(); a dropped row's number is never reused.
  void KeyFromGenerator(std::string field, std::string generator);

  // A new row before the current one, written by Post with only the fields set.
  // On a query not yet read nothing is fetched: the new row is its only row.
  void Insert();
  void Edit();  // the current row, written by Post with only the changed fields
  void Post();  // the row stays as the current row; a failed Post keeps the insert/edit
  void Cancel();
  TDataSetState State() const { return state_; }

  // Grows on every change of rows, current row or field values (data-aware controls compare it).
  uint64_t Generation() const { return generation_; }
  // The same without the moves of the current row: a grid's rows are unchanged while it stands.
  uint64_t RowsGeneration() const { return rowsGeneration_; }

 private:
  friend class TField;
  friend class TFDConnection;
  using Row = std::vector<FieldValue>;

  const FieldValue& CurrentValue(int index);
  void Fetch();  // the rows of the select, once per Open
  void WriteValue(int index, FieldValue value);
  void Changed() {
    ++generation_;
    ++rowsGeneration_;
  }
  void Moved() { ++generation_; }  // only the current row changed
  void CheckBrowseMode();  // posts a pending insert or edit
  void MapColumns(const PreparedStatement& prepared);
  std::vector<Argument> Arguments() const;
  void PostInsert();
  void PostEdit();
  int64_t DrawFromGenerator();
  EDatabaseError Error(std::string_view what) const;  // the layer's refusal, naming the query

  TFDConnection& connection_;
  std::string name_;
  std::string sql_;
  std::string positionalSql_;    // the statement with "?" for each parameter
  std::vector<int> paramOrder_;  // params_ index of each "?"
  std::vector<std::unique_ptr<TParam>> params_;
  std::vector<std::unique_ptr<TField>> fields_;
  bool declared_ = false;                  // fields_ were declared, not taken from a result
  const void* mappedStatement_ = nullptr;  // the statement columns_ was worked out for
  std::vector<int> columns_;               // result column of each field
  std::vector<FieldValue> openedWith_;     // the value of each "?" at Open
  bool fetched_ = false;
  std::vector<Row> rows_;
  int current_ = -1;  // rows_ index; -1 when none
  bool eof_ = true;
  TDataSetState state_ = TDataSetState::Inactive;
  Row buffer_;                 // the row being inserted or edited
  std::vector<bool> touched_;  // fields written since Insert/Edit
  std::string updateTable_;
  std::vector<std::string> keyFields_;
  std::string generatorField_;
  std::string generator_;
  uint64_t generation_ = 0;
  uint64_t rowsGeneration_ = 0;
};

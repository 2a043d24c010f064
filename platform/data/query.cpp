/*
 * Implements TFDQuery over a connection's Firebird attachment. SQL turns ":name" markers into
 * positional "?" and builds one TParam per distinct name. Open prepares the select, maps result
 * columns to fields and snapshots the parameter values; Fetch reads every row into rows_ lazily on
 * the first read. Navigation moves current_. Insert and Edit copy values into buffer_ and record
 * written fields in touched_; Post builds INSERT or UPDATE text for the update table. Changed and
 * Moved bump the generation counters after each step that data-aware controls must notice.
 */
#include "platform/data/query.h"

#include <algorithm>
#include <cctype>

#include "platform/data/connection.h"
#include "platform/data/database_error.h"
#include "platform/data/firebird_attachment.h"
#include "platform/data/sql_parameters.h"

namespace {

bool SameText(std::string_view a, std::string_view b) {
  // Case-insensitive per byte, using tolower; the four-iterator overload also requires equal
  // lengths.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Strips spaces and tabs from both ends; blank or empty text gives "".
std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// A lasting null that CurrentValue can return by reference when there is no current row.
const FieldValue kNull;

}  // namespace

TFDQuery::TFDQuery(TFDConnection& connection, std::string name)
    : connection_(connection), name_(std::move(name)) {
  // Registers with the connection; the destructor removes it again, so the connection must outlive
  // the query.
  connection_.queries_.push_back(this);
}

TFDQuery::~TFDQuery() { std::erase(connection_.queries_, this); }

EDatabaseError TFDQuery::Error(std::string_view what) const {
  return EDatabaseError("EDatabaseError", name_ + ": " + std::string(what));
}

void TFDQuery::SQL(std::string text) {
  // Closed first so rows from the old statement are not kept under the new text.
  Close();
  PositionalSql positional = ToPositional(text);
  sql_ = std::move(text);
  positionalSql_ = std::move(positional.text);
  params_.clear();
  paramOrder_.clear();
  // A name used more than once maps to one TParam: ":a, :b, :a" gives params a and b with
  // paramOrder_ [0, 1, 0]. Every call starts with fresh parameters, so earlier values are lost.
  for (const std::string& name : positional.names) {
    auto same = [&](const auto& p) { return SameText(p->Name(), name); };
    auto it = std::find_if(params_.begin(), params_.end(), same);
    if (it == params_.end()) it = params_.insert(params_.end(), std::make_unique<TParam>(name));
    paramOrder_.push_back(static_cast<int>(it - params_.begin()));
  }
  // Declared fields survive a new statement; fields taken from a result are rebuilt when it is
  // next mapped, because mappedStatement_ is reset.
  if (!declared_) fields_.clear();
  mappedStatement_ = nullptr;
  Changed();
}

TParam& TFDQuery::ParamByName(std::string_view name) {
  for (const auto& param : params_)
    if (SameText(param->Name(), name)) return *param;
  throw Error("Parameter '" + std::string(name) + "' not found");
}

std::vector<Argument> TFDQuery::Arguments() const {
  std::vector<Argument> arguments;
  arguments.reserve(paramOrder_.size());
  // One argument per "?" in statement order, pointing at the TParam's live value.
  for (int index : paramOrder_)
    arguments.push_back({params_[index]->Name(), &params_[index]->Value()});
  return arguments;
}

// Which result column each field shows: declared fields by name, otherwise
// one field per column (kept when a reopen returns the same columns).
void TFDQuery::MapColumns(const PreparedStatement& prepared) {
  // Reused when the same prepared statement was mapped before and the field count still matches.
  if (mappedStatement_ == &prepared && columns_.size() == fields_.size()) return;
  columns_.clear();
  if (declared_) {
    for (const auto& field : fields_) {
      auto same = [&](const Slot& s) { return SameText(s.name, field->FieldName()); };
      auto it = std::find_if(prepared.outputs.begin(), prepared.outputs.end(), same);
      // Each declared field must match a result column alias, case-insensitively.
      if (it == prepared.outputs.end())
        throw Error("Field '" + field->FieldName() + "' is not in the result");
      columns_.push_back(static_cast<int>(it - prepared.outputs.begin()));
    }
  } else {
    std::vector<ColumnInfo> columns;
    for (const Slot& slot : prepared.outputs) {
      ColumnInfo column = ColumnOf(slot);
      // Duplicate names get suffixes: three columns named X become X, X_1 and X_2, each tried
      // until no earlier column uses it.
      for (int n = 1;
           std::any_of(columns.begin(), columns.end(),
                       [&](const ColumnInfo& c) { return SameText(c.name, column.name); });
           ++n)
        column.name = ColumnOf(slot).name + "_" + std::to_string(n);  // FireDAC-like: X, X_1
      columns.push_back(std::move(column));
    }
    // When names, types, widths and scales all match, the existing TField objects are kept, so
    // references to them held elsewhere stay valid across a reopen.
    const bool same = columns.size() == fields_.size() &&
                      std::equal(columns.begin(), columns.end(), fields_.begin(),
                                 [](const ColumnInfo& c, const auto& f) {
                                   return c.name == f->FieldName() && c.type == f->DataType() &&
                                          c.size == f->Size() && c.scale == f->Scale();
                                 });
    if (!same) {
      fields_.clear();
      for (const ColumnInfo& c : columns)
        fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(fields_.size()), c.name,
                                                   c.type, c.size, c.scale));
    }
    for (size_t i = 0; i < columns.size(); ++i) columns_.push_back(static_cast<int>(i));
  }
  mappedStatement_ = &prepared;
}

void TFDQuery::Open() {
  // Open on an active query does nothing, so new parameter values take effect only after Close.
  if (Active()) return;
  if (positionalSql_.empty()) throw Error("The query has no statement");
  FirebirdAttachment& attachment = connection_.Attachment();
  PreparedStatement& prepared = attachment.Prepare(positionalSql_);
  if (!prepared.select) throw Error("Open needs a statement that returns rows (use ExecSQL)");
  MapColumns(prepared);
  openedWith_.clear();
  // Snapshot of each "?" value; Fetch binds these, not the parameters as they stand when rows are
  // first read.
  for (int index : paramOrder_) openedWith_.push_back(params_[index]->Value());
  // No rows are read here; the first Eof, RecordCount, navigation or field read fetches them.
  fetched_ = false;
  state_ = TDataSetState::Browse;
  Changed();
}

// Not a change seen from outside: the rows are the ones Open stood for.
void TFDQuery::Fetch() {
  if (fetched_ || !Active()) return;
  // Set before reading so a recursive read during the fetch does not start another fetch.
  fetched_ = true;
  std::vector<Row> rows;
  try {
    FirebirdAttachment& attachment = connection_.Attachment();
    PreparedStatement& prepared = attachment.Prepare(positionalSql_);  // again after a reconnect
    MapColumns(prepared);
    std::vector<Argument> arguments = Arguments();
    // openedWith_ was built in paramOrder_ order, the same order Arguments uses, so index i
    // matches.
    for (size_t i = 0; i < arguments.size(); ++i) arguments[i].value = &openedWith_[i];
    attachment.Select(prepared, arguments,
                      [&](const MessageContext& context, const unsigned char* buffer) {
                        Row& row = rows.emplace_back(fields_.size());
                        for (size_t i = 0; i < fields_.size(); ++i)
                          row[i] = ReadSlot(context, prepared.outputs[columns_[i]], buffer);
                      });
  } catch (...) {
    // Closed, so that nothing takes the unread rows for none: the next Open
    // reads them again (on a new attachment when this one was lost).
    Close();
    throw;
  }
  // rows_ is replaced only after the whole select succeeded; the first row becomes current.
  rows_ = std::move(rows);
  current_ = rows_.empty() ? -1 : 0;
  eof_ = rows_.empty();
}

// Also drops an unposted insert or edit, with no write to the database.
void TFDQuery::Close() {
  if (!Active()) return;
  rows_.clear();
  openedWith_.clear();
  buffer_.clear();
  touched_.clear();
  current_ = -1;
  eof_ = true;
  state_ = TDataSetState::Inactive;
  Changed();
}

// Uses the parameters' current values and needs no Open; rows and state are untouched.
void TFDQuery::ExecSQL() {
  if (positionalSql_.empty()) throw Error("The query has no statement");
  FirebirdAttachment& attachment = connection_.Attachment();
  attachment.Execute(attachment.Prepare(positionalSql_), Arguments());
}

bool TFDQuery::Eof() {
  Fetch();
  // A closed query counts as at end.
  return !Active() || eof_;
}

int TFDQuery::RecordCount() {
  Fetch();
  return static_cast<int>(rows_.size());
}

void TFDQuery::CheckBrowseMode() {
  // If Post throws, the move that called this does not happen and the insert or edit stays
  // pending.
  if (state_ == TDataSetState::Insert || state_ == TDataSetState::Edit) Post();
}

void TFDQuery::First() {
  CheckBrowseMode();
  Fetch();
  current_ = rows_.empty() ? -1 : 0;
  eof_ = rows_.empty();
  Moved();
}

void TFDQuery::Next() {
  CheckBrowseMode();
  Fetch();
  // At the last row, eof_ is set and current_ stays put, so the generation is not bumped.
  if (current_ + 1 < RecordCount()) {
    ++current_;
    Moved();
  } else {
    eof_ = true;
  }
}

int TFDQuery::RecNo() {
  Fetch();
  // Zero when current_ is -1.
  return current_ + 1;
}

void TFDQuery::RecNo(int oneBased) {
  // Checked before any pending post; RecordCount fetches first.
  if (oneBased < 1 || oneBased > RecordCount())
    throw Error("Row " + std::to_string(oneBased) + " does not exist");
  CheckBrowseMode();
  current_ = oneBased - 1;
  eof_ = false;
  Moved();
}

TField* TFDQuery::FindField(std::string_view name) {
  for (const auto& field : fields_)
    if (SameText(field->FieldName(), name)) return field.get();
  return nullptr;
}

TField& TFDQuery::FieldByName(std::string_view name) {
  if (TField* field = FindField(name)) return *field;
  throw Error("Field '" + std::string(name) + "' not found");
}

TField& TFDQuery::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw Error("Field index " + std::to_string(index) + " out of range");
  return *fields_[index];
}

void TFDQuery::DeclareField(std::string name, TFieldType type, int size, int scale) {
  // The first declaration drops fields taken from a result; later ones append.
  if (Active()) throw Error("Fields are declared while the query is closed");
  if (!declared_) fields_.clear();
  declared_ = true;
  mappedStatement_ = nullptr;
  fields_.push_back(
      std::make_unique<TField>(*this, FieldCount(), std::move(name), type, size, scale));
}

void TFDQuery::UpdateTable(std::string table, std::string keyFields) {
  updateTable_ = std::move(table);
  keyFields_.clear();
  // Example: " A ; B;;" gives keys "A" and "B"; empty pieces are skipped.
  std::string_view rest = keyFields;
  while (!rest.empty()) {
    const auto end = rest.find(';');
    std::string key = Trimmed(rest.substr(0, end));
    if (!key.empty()) keyFields_.push_back(std::move(key));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

void TFDQuery::KeyFromGenerator(std::string field, std::string generator) {
  generatorField_ = std::move(field);
  generator_ = std::move(generator);
}

const FieldValue& TFDQuery::CurrentValue(int index) {
  // During insert or edit, fields read the edit buffer, not the fetched row.
  if (state_ == TDataSetState::Insert || state_ == TDataSetState::Edit) return buffer_[index];
  Fetch();
  if (current_ < 0) return kNull;
  return rows_[current_][index];
}

void TFDQuery::WriteValue(int index, FieldValue value) {
  if (state_ != TDataSetState::Insert && state_ != TDataSetState::Edit)
    throw Error("Field '" + fields_[index]->FieldName() + "' is written outside insert or edit");
  buffer_[index] = std::move(value);
  // Only touched fields reach the INSERT column list or the UPDATE set clause.
  touched_[index] = true;
  Changed();
}

int64_t TFDQuery::DrawFromGenerator() {
  FirebirdAttachment& attachment = connection_.Attachment();
  PreparedStatement& prepared =
      attachment.Prepare("select next value for " + generator_ + " from rdb$database");
  int64_t value = 0;
  // Committed at once: a crash before the next commit must not give the number out again.
  attachment.SelectCommitted(
      prepared, {}, [&](const MessageContext& context, const unsigned char* buffer) {
        // The single output must read as int64; any other variant makes std::get throw.
        value = std::get<int64_t>(ReadSlot(context, prepared.outputs[0], buffer));
      });
  return value;
}

void TFDQuery::Insert() {
  if (!Active()) throw Error("Cannot insert into a closed query");
  CheckBrowseMode();
  // An unknown generator field throws before a number is drawn.
  TField* key = generator_.empty() ? nullptr : &FieldByName(generatorField_);
  // Drawn before any state change, so a failed draw leaves the query browsing.
  const int64_t drawn = key ? DrawFromGenerator() : 0;
  fetched_ = true;  // unread rows stay unread: the new row is the only one
  buffer_.assign(fields_.size(), FieldValue{});
  touched_.assign(fields_.size(), false);
  state_ = TDataSetState::Insert;
  // Written after state_ becomes Insert, since WriteValue refuses otherwise; this also marks the
  // key as touched, so Post sends it.
  if (key) key->Value(key->Convert(drawn));
  Changed();
}

void TFDQuery::Edit() {
  if (!Active()) throw Error("Cannot edit a closed query");
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return;
  Fetch();
  if (current_ < 0) throw Error("There is no row to edit");
  // A copy, so Cancel leaves the fetched row as it was.
  buffer_ = rows_[current_];
  touched_.assign(fields_.size(), false);
  state_ = TDataSetState::Edit;
  Changed();
}

void TFDQuery::Post() {
  if (state_ != TDataSetState::Insert && state_ != TDataSetState::Edit)
    throw Error("Post needs an inserted or edited row");
  // Checked before any SQL runs.
  if (updateTable_.empty()) throw Error("The query has no update table");
  if (state_ == TDataSetState::Insert)
    PostInsert();
  else
    PostEdit();
  // Reached only when the post succeeded; a throw from PostInsert or PostEdit leaves buffer_,
  // touched_ and state_ for a retry or Cancel.
  buffer_.clear();
  touched_.clear();
  state_ = TDataSetState::Browse;
  eof_ = false;
  Changed();
}

void TFDQuery::PostInsert() {
  std::string columns, marks;
  std::vector<Argument> arguments;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!touched_[i]) continue;
    columns += (columns.empty() ? "" : ", ") + fields_[i]->FieldName();
    marks += marks.empty() ? "?" : ", ?";
    arguments.push_back({fields_[i]->FieldName(), &buffer_[i]});
  }
  // With no touched field, the row is inserted with the table's defaults.
  const std::string sql =
      columns.empty() ? "insert into " + updateTable_ + " default values"
                      : "insert into " + updateTable_ + " (" + columns + ") values (" + marks + ")";
  FirebirdAttachment& attachment = connection_.Attachment();
  attachment.Execute(attachment.Prepare(sql), arguments, updateTable_);
  // The row goes before the current one, or is appended when there is none, and becomes current.
  const int at = current_ < 0 ? RecordCount() : current_;
  rows_.insert(rows_.begin() + at, std::move(buffer_));
  current_ = at;
}

void TFDQuery::PostEdit() {
  Row& row = rows_[current_];
  std::string assignments, condition;
  std::vector<Argument> arguments;
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Fields that were written back with their old value are skipped too; if nothing changed, no
    // SQL runs and Post still returns to browsing.
    if (!touched_[i] || buffer_[i] == row[i]) continue;
    assignments += (assignments.empty() ? "" : ", ") + fields_[i]->FieldName() + " = ?";
    arguments.push_back({fields_[i]->FieldName(), &buffer_[i]});
  }
  if (assignments.empty()) return;
  if (keyFields_.empty()) throw Error("The query has no key fields to update by");
  for (const std::string& key : keyFields_) {
    const TField& field = FieldByName(key);
    // The key field's index is found by pointer identity among fields_.
    const auto index = std::find_if(fields_.begin(), fields_.end(),
                                    [&](const auto& f) { return f.get() == &field; }) -
                       fields_.begin();
    condition += (condition.empty() ? "" : " and ") + field.FieldName() + " = ?";
    arguments.push_back({field.FieldName(), &row[index]});  // the key as it was read
  }
  FirebirdAttachment& attachment = connection_.Attachment();
  const std::string sql = "update " + updateTable_ + " set " + assignments + " where " + condition;
  // Execute's result is taken as the number of rows affected; zero means the key matched no row.
  if (attachment.Execute(attachment.Prepare(sql), arguments) == 0)
    throw Error("The row to update is no longer in " + updateTable_);
  // The fetched row takes the edited values only after the update succeeded.
  row = std::move(buffer_);
}

void TFDQuery::Cancel() {
  // Does nothing outside insert or edit, so no generation change.
  if (state_ != TDataSetState::Insert && state_ != TDataSetState::Edit) return;
  buffer_.clear();
  touched_.clear();
  state_ = TDataSetState::Browse;
  Changed();
}

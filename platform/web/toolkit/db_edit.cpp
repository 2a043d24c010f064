/*
 * Binds an entry to a query field. Render refreshes the text from the field, and the entry renders
 * again whenever the query's generation moves. Typed writes browser text into the field and then
 * keeps the text as the field stored it.
 */
#include "platform/web/toolkit/db_edit.h"

#include <nlohmann/json.hpp>

#include "platform/data/query.h"

void TUnimDBEdit::DataSet(TFDQuery* query) {
  query_ = query;
  Changed();
}

void TUnimDBEdit::DataField(std::string field) {
  field_ = std::move(field);
  Changed();
}

TField* TUnimDBEdit::Field() const {
  return query_ && !field_.empty() ? query_->FindField(field_) : nullptr;
}

std::string TUnimDBEdit::FieldText() const {
  // An unbound entry keeps its own text, while one bound to a missing field shows empty text.
  if (!query_ || field_.empty()) return Text();
  TField* field = Field();
  return field ? field->AsString() : std::string();
}

bool TUnimDBEdit::NeedsRender() const {
  return TUnimEdit::NeedsRender() || (query_ && query_->Generation() != renderedGeneration_);
}

void TUnimDBEdit::Render(nlohmann::json& out) {
  // Calls the base setter, so the field's text is shown without Normalized's capitals.
  TUnimControl::Text(FieldText());
  TUnimEdit::Render(out);
  // The browser takes no more than the column holds: what is shown is what is stored.
  if (TField* field = Field(); field && field->DataType() == TFieldType::String && field->Size() > 0)
    out["maxLength"] = field->Size();
  if (query_) renderedGeneration_ = query_->Generation();
}

void TUnimDBEdit::Typed(std::string text) {
  if (query_ && !field_.empty()) {
    if (query_->State() == TDataSetState::Browse) query_->Edit();
    query_->FieldByName(field_).AsString(text);
    text = FieldText();  // as stored: cut to the column's width
  }
  TUnimEdit::Typed(std::move(text));
}

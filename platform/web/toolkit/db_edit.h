#pragma once
// An entry bound to a field of a query: it shows the field of the current row,
// and what the browser reports is written into that field at once (putting a
// browsed row into Edit first). The browser's entry takes no more characters
// than a text field's width; longer text is cut to it. The query must outlive
// the screen.
#include <cstdint>
#include <string>

#include "platform/web/toolkit/edit.h"

class TFDQuery;
class TField;

class TUnimDBEdit : public TUnimEdit {
 public:
  using TUnimEdit::TUnimEdit;
  void DataSet(TFDQuery* query);
  void DataField(std::string field);

  const char* Kind() const override { return "dbedit"; }
  bool NeedsRender() const override;
  void Render(nlohmann::json& out) override;

 protected:
  void Typed(std::string text) override;

 private:
  TField* Field() const;  // nullptr while unbound or the query has no such field
  std::string FieldText() const;

  TFDQuery* query_ = nullptr;
  std::string field_;
  uint64_t renderedGeneration_ = 0;
};

#pragma once
// Grids bound to a query: every row at once, one cell per column. A tap on a
// row makes it the query's current row, then OnClick runs. The rows sent are
// numbered, a new number whenever they (or the rows they stand for) differ
// from those sent before; a move of the current row alone sends the current
// row, not the rows again. The grid remembers the identity of each row of its
// last few renderings (see RowIdentities), and a tap names the row by its
// place in the rendering it was made on: on other rows since, the row with
// that identity is the one tapped, wherever it moved; when no row (or more
// than one) has it, or the rendering is too old to know, nothing is chosen and
// a message says so. A picture column shows a blob field's picture through its
// own URL of the session. The query must outlive the screen. TUnimDBListGrid
// is the same as a plain list.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/toolkit/control.h"
#include "platform/web/toolkit/row_identities.h"

class TFDQuery;

struct TUnimDBGridColumn {
  std::string Title;
  std::string FieldName;
  TAlignment Alignment = taLeftJustify;
  TAlignment TitleAlignment = taLeftJustify;
  std::string DisplayFormat;  // e.g. ",0.00"; empty: the field's own display text
  bool Picture = false;       // the field holds a picture
  int Width = 0;              // CSS pixels; 0 shares the rest
};

class TUnimDBGrid : public TUnimControl {
 public:
  using TUnimControl::TUnimControl;
  ~TUnimDBGrid() override;
  void DataSet(TFDQuery* query);
  TFDQuery* DataSet() const { return query_; }
  // A new last column; set the rest of it through the reference, before the first showing.
  TUnimDBGridColumn& AddColumn(std::string title, std::string fieldName);
  void Striped(bool striped) { Set(striped_, striped); }
  // Style classes of the grid's element ("loading loading-indicator").
  void CssClass(std::string classes) { Set(cssClass_, std::move(classes)); }
  std::function<void()> OnClick;

  const char* Kind() const override { return "dbgrid"; }
  bool NeedsRender() const override;
  void Render(nlohmann::json& out) override;
  bool HandleEvent(std::string_view event, const nlohmann::json& args) override;

 private:
  // Makes each row current for visit until it returns false, then the current row again.
  void ForEachRow(const std::function<bool(int recNo)>& visit);
  nlohmann::json Rows(RowIdentities& identities);
  std::string Cell(const TUnimDBGridColumn& column);
  bool BrowserHoldsRows() const;
  std::optional<int> TappedRow(const nlohmann::json& args);
  std::optional<int> RowWithIdentity(const RowIdentities& shown, std::size_t index);

  struct Rendering {
    int number;
    RowIdentities identities;
  };

  TFDQuery* query_ = nullptr;
  std::deque<TUnimDBGridColumn> columns_;
  bool striped_ = false;
  std::string cssClass_;
  uint64_t renderedGeneration_ = 0;
  bool rowsSent_ = false;             // the rows of this query and these columns went out
  int rendering_ = 0;                 // the number of the rows the browser shows
  std::size_t rowsHash_ = 0;          // ... and their fingerprint
  std::deque<Rendering> renderings_;  // the last few, the newest last
  uint64_t shownRowsGeneration_ = 0;  // the query's rows as those showed them
};

class TUnimDBListGrid : public TUnimDBGrid {
 public:
  using TUnimDBGrid::TUnimDBGrid;
  const char* Kind() const override { return "dblistgrid"; }
};

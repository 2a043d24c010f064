#include "platform/web/db_grid.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/data/query.h"
#include "platform/rtl/format_float.h"
#include "platform/web/dialogs.h"
#include "platform/web/form.h"
#include "platform/web/label.h"

namespace {
constexpr int kPhonePixelsPerCssPixel = 2;  // phones' screens are 2x
const char* const kRowGone = "Registro não está mais na lista!";
}  // namespace

TUnimDBGrid::~TUnimDBGrid() = default;

void TUnimDBGrid::DataSet(TFDQuery* query) {
  query_ = query;
  rowsSent_ = false;
  Changed();
}

TUnimDBGridColumn& TUnimDBGrid::AddColumn(std::string title, std::string fieldName) {
  Changed();
  rowsSent_ = false;
  TUnimDBGridColumn& column = columns_.emplace_back();
  column.Title = std::move(title);
  column.FieldName = std::move(fieldName);
  return column;
}

bool TUnimDBGrid::NeedsRender() const {
  if (TUnimControl::NeedsRender()) return true;
  if (!query_ || query_->Generation() == renderedGeneration_) return false;
  // A row being inserted or edited is no row of the list yet: wait for its post.
  return query_->State() == TDataSetState::Browse || query_->State() == TDataSetState::Inactive;
}

std::string TUnimDBGrid::Cell(const TUnimDBGridColumn& column) {
  TField* field = query_->FindField(column.FieldName);
  if (!field || field->IsNull()) return {};
  if (column.Picture)
    return Form().Session().Pictures().Url(field->AsBytes(),
                                           column.Width * kPhonePixelsPerCssPixel);
  if (!column.DisplayFormat.empty()) return FormatFloat(column.DisplayFormat, field->AsFloat());
  return field->DisplayText();
}

void TUnimDBGrid::ForEachRow(const std::function<bool(int recNo)>& visit) {
  const int current = query_->RecNo();
  int recNo = 0;
  for (query_->First(); !query_->Eof() && visit(++recNo); query_->Next()) {
  }
  if (current > 0) query_->RecNo(current);  // an empty result has no row to go back to
}

nlohmann::json TUnimDBGrid::Rows() {
  nlohmann::json rows = nlohmann::json::array();
  if (!query_ || query_->State() != TDataSetState::Browse) return rows;
  ForEachRow([&](int) {
    nlohmann::json row = nlohmann::json::array();
    for (const auto& column : columns_) row.push_back(Cell(column));
    rows.push_back(std::move(row));
    return true;
  });
  return rows;
}

// The screen is in the browser (not sent whole with this answer) with the rows last sent.
bool TUnimDBGrid::BrowserHoldsRows() const {
  return rowsSent_ && Form().Session().Client().forms.contains(Form().Id());
}

void TUnimDBGrid::Render(nlohmann::json& out) {
  TUnimControl::Render(out);
  nlohmann::json columns = nlohmann::json::array();
  for (const auto& c : columns_)
    columns.push_back({{"title", c.Title},
                       {"align", AlignmentName(c.Alignment)},
                       {"titleAlign", AlignmentName(c.TitleAlignment)},
                       {"picture", c.Picture},
                       {"width", c.Width}});
  out["columns"] = std::move(columns);
  out["striped"] = striped_;
  out["cssClass"] = cssClass_;
  out["onClick"] = true;  // a tap always moves the current row
  const bool editing = query_ && (query_->State() == TDataSetState::Insert ||
                                  query_->State() == TDataSetState::Edit);
  const uint64_t rowsGeneration = query_ ? query_->RowsGeneration() : 0;
  // Rows held and unchanged (a move of the current row): the current row alone.
  if (!editing && !(BrowserHoldsRows() && rowsGeneration == shownRowsGeneration_)) {
    nlohmann::json rows = Rows();
    const std::size_t hash = std::hash<std::string>{}(
        rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    const bool same = rendering_ > 0 && hash == rowsHash_;
    if (!same || !BrowserHoldsRows()) out["rows"] = std::move(rows);
    if (!same) {
      ++rendering_;
      rowsHash_ = hash;
    }
    rowsSent_ = true;
    shownRowsGeneration_ = rowsGeneration;
  }
  if (!editing) out["current"] = query_ ? query_->RecNo() : 0;
  out["rendering"] = rendering_;
  if (query_) renderedGeneration_ = query_->Generation();
}

// The row the waiter tapped, as a row number of the query now: its place when
// the rows are still those it was tapped on, otherwise the one row showing its cells.
std::optional<int> TUnimDBGrid::TappedRow(const nlohmann::json& args) {
  const auto rendering = args.find("rendering");
  const bool onRowsShown = rendering != args.end() && rendering->is_number_integer() &&
                           rendering->get<long long>() == rendering_ &&
                           query_->RowsGeneration() == shownRowsGeneration_;
  if (!onRowsShown) return RowShowing(args.value("cells", nlohmann::json()));
  if (query_->State() != TDataSetState::Browse || !args.contains("row") ||
      !args["row"].is_number_integer())
    throw std::invalid_argument("Linha inexistente.");
  // Read wide: a number past an int must not wrap round onto a real row.
  const long long row = args["row"].get<long long>();
  if (row < 1 || row > query_->RecordCount()) throw std::invalid_argument("Linha inexistente.");
  return static_cast<int>(row);
}

std::optional<int> TUnimDBGrid::RowShowing(const nlohmann::json& cells) {
  if (!cells.is_array() || cells.size() != columns_.size() ||
      query_->State() != TDataSetState::Browse)
    return std::nullopt;
  std::optional<int> found;
  bool twice = false;
  ForEachRow([&](int recNo) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].Picture) continue;
      if (!cells[i].is_string() || cells[i].get_ref<const std::string&>() != Cell(columns_[i]))
        return true;
    }
    twice = found.has_value();
    found = recNo;
    return !twice;
  });
  if (twice) return std::nullopt;  // never a row that only looks like the one tapped
  return found;
}

bool TUnimDBGrid::HandleEvent(std::string_view event, const nlohmann::json& args) {
  if (event != "click") return false;
  if (!query_) throw EventRefused("A lista não tem consulta.");
  // A row being inserted or edited: the rows shown are those before it, and a move would post it.
  if (query_->State() == TDataSetState::Insert || query_->State() == TDataSetState::Edit)
    throw EventRefused("A lista está em edição.");
  const std::optional<int> row = TappedRow(args);
  if (!row) {
    ShowMessage(kRowGone);
    return true;
  }
  query_->RecNo(*row);
  if (OnClick) OnClick();
  return true;
}

#include "platform/web/db_grid.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/data/query.h"
#include "platform/rtl/format_float.h"
#include "platform/web/form.h"
#include "platform/web/label.h"

namespace {
constexpr int kPhonePixelsPerCssPixel = 2;  // phones' screens are 2x
}  // namespace

TUnimDBGrid::~TUnimDBGrid() = default;

void TUnimDBGrid::DataSet(TFDQuery* query) {
  query_ = query;
  Changed();
}

TUnimDBGridColumn& TUnimDBGrid::AddColumn(std::string title, std::string fieldName) {
  Changed();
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

nlohmann::json TUnimDBGrid::Rows() {
  nlohmann::json rows = nlohmann::json::array();
  const TDataSetState state = query_ ? query_->State() : TDataSetState::Inactive;
  if (state != TDataSetState::Browse) return rows;
  const int current = query_->RecNo();
  for (query_->First(); !query_->Eof(); query_->Next()) {
    nlohmann::json row = nlohmann::json::array();
    for (const auto& column : columns_) row.push_back(Cell(column));
    rows.push_back(std::move(row));
  }
  if (current > 0) query_->RecNo(current);  // an empty result has no row to go back to
  return rows;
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
  if (!editing) {
    nlohmann::json rows = Rows();
    const std::size_t hash = std::hash<std::string>{}(
        rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (rendering_ == 0 || hash != rowsHash_) {
      ++rendering_;
      rowsHash_ = hash;
    }
    out["rows"] = std::move(rows);
    out["current"] = query_ ? query_->RecNo() : 0;
    shownGeneration_ = query_ ? query_->Generation() : 0;
  }
  out["rendering"] = rendering_;
  if (query_) renderedGeneration_ = query_->Generation();
}

bool TUnimDBGrid::HandleEvent(std::string_view event, const nlohmann::json& args) {
  if (event != "click") return false;
  // A tap on rows no longer shown would land on another row: it does nothing.
  const auto rendering = args.find("rendering");
  if (rendering == args.end() || !rendering->is_number_integer() ||
      rendering->get<long long>() != rendering_ || !query_ ||
      query_->Generation() != shownGeneration_)
    throw EventRefused("A lista mudou antes do toque.");
  if (query_->State() != TDataSetState::Browse || !args.contains("row") ||
      !args["row"].is_number_integer())
    throw std::invalid_argument("Linha inexistente.");
  // Read wide: a number past an int must not wrap round onto a real row.
  const long long row = args["row"].get<long long>();
  if (row < 1 || row > query_->RecordCount()) throw std::invalid_argument("Linha inexistente.");
  query_->RecNo(static_cast<int>(row));
  if (OnClick) OnClick();
  return true;
}

#include "platform/web/toolkit/db_grid.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/data/query.h"
#include "platform/rtl/format_float.h"
#include "platform/web/toolkit/dialogs.h"
#include "platform/web/toolkit/form.h"
#include "platform/web/toolkit/label.h"

namespace {
constexpr int kPhonePixelsPerCssPixel = 2;  // phones' screens are 2x
const char* const kRowGone = "Registro não está mais na lista!";
// A tap waits behind at most the answers under way: older renderings are forgotten.
constexpr std::size_t kRenderingsKept = 4;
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

nlohmann::json TUnimDBGrid::Rows(RowIdentities& identities) {
  nlohmann::json rows = nlohmann::json::array();
  if (!query_ || query_->State() != TDataSetState::Browse) return rows;
  identities = RowIdentities(*query_);
  ForEachRow([&](int) {
    nlohmann::json row = nlohmann::json::array();
    for (const auto& column : columns_) row.push_back(Cell(column));
    rows.push_back(std::move(row));
    identities.AddCurrentRow();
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
    RowIdentities identities;
    nlohmann::json rows = Rows(identities);
    const std::size_t hash = std::hash<std::string>{}(
        rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Rows that show the same may be other rows: a tap on them must not be taken by place.
    const bool same = rendering_ > 0 && hash == rowsHash_ && !renderings_.empty() &&
                      renderings_.back().identities == identities;
    if (!same || !BrowserHoldsRows()) out["rows"] = std::move(rows);
    if (!same) {
      ++rendering_;
      rowsHash_ = hash;
      renderings_.push_back({rendering_, std::move(identities)});
      if (renderings_.size() > kRenderingsKept) renderings_.pop_front();
    }
    rowsSent_ = true;
    shownRowsGeneration_ = rowsGeneration;
  }
  if (!editing) out["current"] = query_ ? query_->RecNo() : 0;
  out["rendering"] = rendering_;
  if (query_) renderedGeneration_ = query_->Generation();
}

// The row the waiter tapped, as a row number of the query now: its place when
// the rows are still those it was tapped on, otherwise the one row with the
// identity that the rendering tapped had at that place.
std::optional<int> TUnimDBGrid::TappedRow(const nlohmann::json& args) {
  const auto rendering = args.find("rendering");
  if (rendering == args.end() || !rendering->is_number_integer()) return std::nullopt;
  const auto row = args.find("row");
  if (row == args.end() || !row->is_number_integer())
    throw std::invalid_argument("Linha inexistente.");
  // Read wide: a number past an int must not wrap round onto a real row.
  const long long tapped = row->get<long long>();
  const long long number = rendering->get<long long>();
  if (number == rendering_ && query_->RowsGeneration() == shownRowsGeneration_) {
    if (query_->State() != TDataSetState::Browse || tapped < 1 || tapped > query_->RecordCount())
      throw std::invalid_argument("Linha inexistente.");
    return static_cast<int>(tapped);
  }
  const auto shown = std::find_if(renderings_.begin(), renderings_.end(),
                                  [&](const Rendering& r) { return r.number == number; });
  if (shown == renderings_.end()) return std::nullopt;  // too old to know its rows
  if (tapped < 1 || tapped > static_cast<long long>(shown->identities.Size()))
    throw std::invalid_argument("Linha inexistente.");
  return RowWithIdentity(shown->identities, static_cast<std::size_t>(tapped - 1));
}

std::optional<int> TUnimDBGrid::RowWithIdentity(const RowIdentities& shown, std::size_t index) {
  if (query_->State() != TDataSetState::Browse) return std::nullopt;
  const std::string_view identity = shown[index];
  std::optional<int> found;
  bool twice = false;
  auto match = [&](int recNo) {
    twice = found.has_value();
    found = recNo;
    return !twice;
  };
  const RowIdentities& last = renderings_.back().identities;
  if (query_->RowsGeneration() == shownRowsGeneration_ && last.Names() == shown.Names()) {
    // The query's rows are those last rendered: their identities are at hand.
    for (std::size_t i = 0; i < last.Size(); ++i)
      if (last[i] == identity && !match(static_cast<int>(i) + 1)) break;
  } else {
    const std::vector<const TField*> fields = shown.FieldsIn(*query_);
    if (fields.empty()) return std::nullopt;  // the rows no longer hold what named them
    ForEachRow([&](int recNo) { return RowIdentities::Of(fields) != identity || match(recNo); });
  }
  if (twice) return std::nullopt;  // the identity no longer names one row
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

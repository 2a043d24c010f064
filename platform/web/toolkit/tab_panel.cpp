/*
 * Tracks which tab sheet a tab panel shows, renders that sheet by name, and accepts the browser's
 * tab choice. Sheets also render whether their tab shows, and a hidden tab makes its sheet
 * unreachable.
 */
#include "platform/web/toolkit/tab_panel.h"

#include <nlohmann/json.hpp>

TUnimTabSheet* TUnimTabPanel::ActivePage() const {
  if (active_) return active_;
  // With no page chosen, the first child is the page; the cast relies on every child being a
  // sheet.
  return Controls().empty() ? nullptr : static_cast<TUnimTabSheet*>(Controls().front());
}

void TUnimTabPanel::ActivePage(TUnimTabSheet* sheet) { Set(active_, sheet); }

void TUnimTabPanel::Render(nlohmann::json& out) {
  TUnimControl::Render(out);
  const TUnimTabSheet* page = ActivePage();
  out["active"] = page ? page->Name() : "";
}

void TUnimTabPanel::ApplyValue(const nlohmann::json& value) {
  if (!value.is_string()) return;
  for (TUnimControl* child : Controls()) {
    auto* sheet = static_cast<TUnimTabSheet*>(child);
    // A name that matches no visible, enabled sheet is ignored, and the active page stays as it
    // was.
    if (sheet->Name() == value.get<std::string>() && sheet->TabVisible() && sheet->Enabled()) {
      // The pending state is read before the change, because active_ is assigned directly and not
      // through Set.
      const bool changed = NeedsRender();
      active_ = sheet;
      // When nothing else was pending, clearing the flag keeps the change from being sent back to
      // the browser.
      if (!changed) Rendered();  // the browser shows it already
      return;
    }
  }
}

TUnimTabSheet::TUnimTabSheet(TUnimTabPanel* parent, std::string name)
    : TUnimControl(parent, std::move(name)) {}

void TUnimTabSheet::TabVisible(bool visible) { Set(tabVisible_, visible); }

bool TUnimTabSheet::Reachable() const { return tabVisible_ && TUnimControl::Reachable(); }

void TUnimTabSheet::Render(nlohmann::json& out) {
  TUnimControl::Render(out);
  out["tabVisible"] = tabVisible_;
}

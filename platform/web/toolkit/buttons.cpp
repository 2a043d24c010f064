/*
 * Adds a flag for whether a click handler is set to a button's rendered state, and runs OnClick on
 * a browser "click" event.
 */
#include "platform/web/toolkit/buttons.h"

#include <nlohmann/json.hpp>

void TUnimButton::Render(nlohmann::json& out) {
  TUnimControl::Render(out);
  out["onClick"] = static_cast<bool>(OnClick);
}

bool TUnimButton::HandleEvent(std::string_view event, const nlohmann::json&) {
  if (event != "click") return false;
  if (OnClick) OnClick();
  return true;
}

/*
 * Adds a panel's column count and row flag after the base control's fields.
 */
#include "platform/web/toolkit/panel.h"

#include <nlohmann/json.hpp>

void TUnimPanel::Render(nlohmann::json& out) {
  TUnimControl::Render(out);
  out["columns"] = columns_;
  out["horizontal"] = horizontal_;
}

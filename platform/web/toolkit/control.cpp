/*
 * Implements the base control. The constructor files the control with its screen, which owns it,
 * and appends it to its parent's children. Setters go through Set, so only a real change marks the
 * control for rendering. Render writes the shared state and leaves out the default align, span and
 * width.
 */
#include "platform/web/toolkit/control.h"

#include <nlohmann/json.hpp>

#include "platform/web/toolkit/form.h"

TUnimControl::TUnimControl(TUnimContainer* parent, std::string name)
    : form_(parent->Form()), parent_(*parent), name_(std::move(name)) {
  form_.Own(this);
  parent_.children_.push_back(this);
}

void TUnimControl::Caption(std::string caption) { Set(caption_, std::move(caption)); }
void TUnimControl::Visible(bool visible) { Set(visible_, visible); }
void TUnimControl::Enabled(bool enabled) { Set(enabled_, enabled); }
void TUnimControl::Align(TAlign align) { Set(align_, align); }
void TUnimControl::ColumnSpan(int columns) { Set(columnSpan_, columns); }
void TUnimControl::Width(int pixels) { Set(width_, pixels); }

bool TUnimControl::Reachable() const {
  if (!visible_ || !enabled_) return false;
  const TUnimControl* parent = parent_.AsControl();
  // Walks up the containers until it reaches the screen, whose AsControl gives nullptr.
  return !parent || parent->Reachable();
}

void TUnimControl::Render(nlohmann::json& out) {
  static constexpr const char* aligns[] = {"none", "top", "client", "bottom"};
  out["name"] = name_;
  out["kind"] = Kind();
  const TUnimControl* parent = parent_.AsControl();
  // A control placed directly on the screen gets an empty parent name.
  out["parent"] = parent ? parent->Name() : "";
  out["caption"] = caption_;
  out["visible"] = visible_;
  out["enabled"] = enabled_;
  if (align_ != alNone) out["align"] = aligns[align_];
  if (columnSpan_ != 1) out["span"] = columnSpan_;
  if (width_ != 0) out["width"] = width_;
}

void TUnimControl::ApplyValue(const nlohmann::json&) {}

bool TUnimControl::HandleEvent(std::string_view, const nlohmann::json&) { return false; }

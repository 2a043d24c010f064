#pragma once
// Panels hold controls: in a column by default, in a grid of equal columns
// (keypads, a row of two buttons), or side by side in one row (a display
// beside its label). TUnimContainerPanel is the bare kind (a bar).
#include "platform/web/toolkit/control.h"

class TUnimPanel : public TUnimControl, public TUnimContainer {
 public:
  using TUnimControl::TUnimControl;
  TUnimForm& Form() override { return TUnimControl::Form(); }
  TUnimControl* AsControl() override { return this; }
  // Lays the children out in that many equal columns; 0 stacks them.
  void Columns(int columns) { Set(columns_, columns); }
  // Lays the children out side by side in one row.
  void Horizontal(bool horizontal) { Set(horizontal_, horizontal); }

  const char* Kind() const override { return "panel"; }
  void Render(nlohmann::json& out) override;

 private:
  int columns_ = 0;
  bool horizontal_ = false;
};

class TUnimContainerPanel : public TUnimPanel {
 public:
  using TUnimPanel::TUnimPanel;
  const char* Kind() const override { return "containerpanel"; }
};

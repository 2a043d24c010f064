#pragma once
// A text on the screen.
#include "platform/web/toolkit/control.h"

class TUnimLabel : public TUnimControl {
 public:
  using TUnimControl::TUnimControl;
  void Alignment(TAlignment alignment) { Set(alignment_, alignment); }
  TAlignment Alignment() const { return alignment_; }

  const char* Kind() const override { return "label"; }
  void Render(nlohmann::json& out) override;

 private:
  TAlignment alignment_ = taLeftJustify;
};

// The browser's name of an alignment: "left", "right", "center".
const char* AlignmentName(TAlignment alignment);

#pragma once
// Buttons: a caption and a tap handler. TUnimBitBtn is the same with room for a glyph.
#include <functional>

#include "platform/web/control.h"

class TUnimButton : public TUnimControl {
 public:
  using TUnimControl::TUnimControl;
  std::function<void()> OnClick;

  const char* Kind() const override { return "button"; }
  void Render(nlohmann::json& out) override;
  bool HandleEvent(std::string_view event, const nlohmann::json& args) override;
};

class TUnimBitBtn : public TUnimButton {
 public:
  using TUnimButton::TUnimButton;
  const char* Kind() const override { return "bitbtn"; }
};

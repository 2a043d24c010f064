#pragma once
// Buttons: a caption and a tap handler. TUnimBitBtn is the same with room for a glyph.
#include <functional>
#include <string>

#include "platform/web/toolkit/control.h"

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

// A new button of that kind on parent, with its caption.
template <class Button = TUnimButton>
Button* NewButton(TUnimContainer* parent, std::string name, const std::string& caption) {
  auto* button = new Button(parent, std::move(name));
  button->Caption(caption);
  return button;
}

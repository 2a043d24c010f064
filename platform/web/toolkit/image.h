#pragma once
// A picture from a URL ("/files/logo.png"), optionally centred or stretched, with a tap handler.
#include <functional>
#include <string>

#include "platform/web/toolkit/control.h"

class TUnimImage : public TUnimControl {
 public:
  using TUnimControl::TUnimControl;
  const std::string& Url() const { return url_; }
  void Url(std::string url) { Set(url_, std::move(url)); }
  void Center(bool center) { Set(center_, center); }
  void Stretch(bool stretch) { Set(stretch_, stretch); }
  // Fixed size in CSS pixels; 0 leaves the picture's own.
  void Size(int width, int height) {
    Set(width_, width);
    Set(height_, height);
  }
  std::function<void()> OnClick;

  const char* Kind() const override { return "image"; }
  void Render(nlohmann::json& out) override;
  bool HandleEvent(std::string_view event, const nlohmann::json& args) override;

 private:
  std::string url_;
  bool center_ = false;
  bool stretch_ = false;
  int width_ = 0;
  int height_ = 0;
};

/*
 * Writes an image's settings into the JSON sent to the browser, and runs the tap handler when the
 * browser reports a click.
 */
#include "platform/web/toolkit/image.h"

#include <nlohmann/json.hpp>

void TUnimImage::Render(nlohmann::json& out) {
  TUnimControl::Render(out);
  out["url"] = url_;
  out["center"] = center_;
  out["stretch"] = stretch_;
  // A zero width or height is left out of the JSON, so the picture keeps its own size on that
  // axis.
  if (width_) out["width"] = width_;
  if (height_) out["height"] = height_;
  out["onClick"] = static_cast<bool>(OnClick);
}

bool TUnimImage::HandleEvent(std::string_view event, const nlohmann::json&) {
  if (event != "click") return false;
  if (OnClick) OnClick();
  return true;
}

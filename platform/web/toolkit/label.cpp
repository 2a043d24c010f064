/*
 * Maps a label's alignment to the browser's name for it and adds that name to the label's rendered
 * JSON.
 */
#include "platform/web/toolkit/label.h"

#include <nlohmann/json.hpp>

const char* AlignmentName(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return "right";
    case taCenter:
      return "center";
    case taLeftJustify:
      break;
  }
  // Both taLeftJustify and any value outside the listed cases render as "left".
  return "left";
}

void TUnimLabel::Render(nlohmann::json& out) {
  TUnimControl::Render(out);
  out["alignment"] = AlignmentName(alignment_);
}

#include "platform/web/toolkit/edit.h"

#include <nlohmann/json.hpp>

#include "platform/rtl/upper_case.h"

namespace {

// What a one-line entry keeps of the text typed: a line break (CR, LF or CR LF)
// becomes one space, other C0 control characters and DEL go (an ESC would reach
// the kitchen's printer as the start of a command).
std::string OneLine(std::string_view typed) {
  std::string kept;
  kept.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const unsigned char c = typed[i];
    if (c == '\r' || c == '\n') {
      kept += ' ';
      if (c == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
    } else if (c >= 0x20 && c != 0x7f) {
      kept += static_cast<char>(c);
    }
  }
  return kept;
}

}  // namespace

std::string TUnimEdit::Normalized(std::string text) const {
  return charCase_ == ecUpperCase ? UpperCase(text) : text;
}

void TUnimEdit::Text(std::string text) { TUnimControl::Text(Normalized(std::move(text))); }

void TUnimEdit::CharCase(TEditCharCase charCase) {
  Set(charCase_, charCase);
  TUnimControl::Text(Normalized(TUnimControl::Text()));
}

void TUnimEdit::Render(nlohmann::json& out) {
  TUnimControl::Render(out);
  if (passwordChar_ != 0) out["caption"] = "";  // a password never goes back to the browser
  out["emptyText"] = emptyText_;
  out["upper"] = charCase_ == ecUpperCase;
  out["password"] = passwordChar_ != 0;
  out["readOnly"] = readOnly_;
  out["inputType"] = inputType_ == itNumber ? "number" : "text";
  out["onChange"] = static_cast<bool>(OnChange);
  if (maxLength_ > 0) out["maxLength"] = maxLength_;
}

void TUnimEdit::ApplyValue(const nlohmann::json& value) {
  if (readOnly_ || !value.is_string()) return;
  const std::string typed = value.get<std::string>();
  std::string kept = Normalized(OneLine(typed));
  const bool differs = kept != typed;  // the browser must show what the server keeps
  Typed(std::move(kept));
  if (differs) Changed();
}

void TUnimEdit::Typed(std::string text) {
  const bool changed = NeedsRender();
  TUnimControl::Text(std::move(text));
  if (!changed) Rendered();  // the browser shows it already
}

bool TUnimEdit::HandleEvent(std::string_view event, const nlohmann::json&) {
  if (event != "change") return false;
  if (OnChange) OnChange();
  return true;
}

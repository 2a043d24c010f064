#pragma once
// A one-line entry. Its text changes from code or from the browser; OnChange
// runs only for a change the browser reports, never for Text() set by code.
// Text from the browser keeps no control characters: a line break becomes a
// space, the rest (NUL, ESC, DEL, ...) is dropped.
#include <functional>
#include <string>

#include "platform/web/toolkit/control.h"

enum TEditCharCase { ecNormal, ecUpperCase };
enum TInputType { itText, itNumber };

class TUnimEdit : public TUnimControl {
 public:
  using TUnimControl::TUnimControl;
  // The text; turned to capitals (Portuguese letters too) under ecUpperCase.
  void Text(std::string text);
  const std::string& Text() const { return TUnimControl::Text(); }
  void EmptyText(std::string hint) { Set(emptyText_, std::move(hint)); }
  // Capitals as typed in the browser, and again when the server receives them.
  void CharCase(TEditCharCase charCase);
  // Hides what is typed; 0 shows it.
  void PasswordChar(char mask) { Set(passwordChar_, mask); }
  void ReadOnly(bool readOnly) { Set(readOnly_, readOnly); }
  bool ReadOnly() const { return readOnly_; }
  void InputType(TInputType type) { Set(inputType_, type); }
  // The browser takes no more characters than this (0: any); text that comes
  // otherwise is kept whole, for the handler to refuse.
  void MaxLength(int characters) { Set(maxLength_, characters); }
  std::function<void()> OnChange;

  const char* Kind() const override { return "edit"; }
  void Render(nlohmann::json& out) override;
  void ApplyValue(const nlohmann::json& value) override;
  bool HandleEvent(std::string_view event, const nlohmann::json& args) override;

 protected:
  // The text as this entry keeps it (capitals under ecUpperCase).
  std::string Normalized(std::string text) const;
  // Stores text the browser reported; the browser already shows it.
  virtual void Typed(std::string text);

 private:
  std::string emptyText_;
  TEditCharCase charCase_ = ecNormal;
  char passwordChar_ = 0;
  bool readOnly_ = false;
  TInputType inputType_ = itText;
  int maxLength_ = 0;
};

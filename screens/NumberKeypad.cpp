#include "screens/NumberKeypad.h"

namespace {

struct Key {
  const char* name;
  const char* caption;
};

// In the order they stand on the keypad, row by row.
constexpr Key kKeys[] = {
    {"UnimButton8", "7"},  {"UnimButton9", "8"},  {"UnimButton7", "9"},
    {"UnimButton5", "4"},  {"UnimButton6", "5"},  {"UnimButton4", "6"},
    {"UnimButton11", "1"}, {"UnimButton12", "2"}, {"UnimButton10", "3"},
    {"UnimButton2", "0"},  {"UnimButton1", "C"},
};

}  // namespace

NumberKeypad::NumberKeypad(TUnimForm* form) {
  auto* panel = new TUnimPanel(form, "pnTeclado");
  panel->Columns(3);
  for (const Key& key : kKeys) {
    auto* button = new TUnimButton(panel, key.name);
    button->Caption(key.caption);
    const std::string caption = key.caption;
    button->OnClick = [this, caption] { KeyClick(caption); };
    if (caption == "0") button->ColumnSpan(2);
  }
}

void NumberKeypad::KeyClick(const std::string& key) {
  if (key == "C")
    display_->Caption("");
  else
    display_->Caption(display_->Caption() + key);
}

/*
 * Builds the shared table-number keypad: eleven key buttons in a three-column panel, a label, a
 * number display, and a two-column row of confirm and close buttons. Each key's tap passes its
 * caption to KeyClick, which edits the display's caption.
 */
#include "screens/NumberKeypad.h"

namespace {

struct Key {
  const char* name;
  const char* caption;
};

// In the order they stand on the keypad, row by row.
constexpr Key kKeys[] = {
    {"UnimButton8", "7"},  {"UnimButton9", "8"}, {"UnimButton7", "9"},  {"UnimButton5", "4"},
    {"UnimButton6", "5"},  {"UnimButton4", "6"}, {"UnimButton11", "1"}, {"UnimButton12", "2"},
    {"UnimButton10", "3"}, {"UnimButton2", "0"}, {"UnimButton1", "C"},
};

}  // namespace

NumberKeypad::NumberKeypad(TUniSession& session, const char* caption, const char* closeCaption)
    : TUnimForm(session) {
  Caption(caption);
  auto* keys = new TUnimPanel(this, "pnTeclado");
  keys->Columns(3);
  for (const Key& key : kKeys) {
    auto* button = new TUnimButton(keys, key.name);
    const std::string text = key.caption;
    button->Caption(text);
    // text is captured by value because the local string is destroyed at the end of each loop
    // iteration.
    button->OnClick = [this, text] { KeyClick(text); };
    // The 0 key spans two columns, so together with "C" it fills the fourth row of three (2 + 1).
    if (text == "0") button->ColumnSpan(2);
  }
  UnimLabel1 = new TUnimLabel(this, "UnimLabel1");
  UnimLabel1->Caption("Número Mesa");
  UnimLabel1->Alignment(taCenter);
  edtMesa = new TUnimButton(this, "edtMesa");
  auto* row = new TUnimPanel(this, "pnBotoes");
  row->Columns(2);
  UnimBitBtn2 = NewButton<TUnimBitBtn>(row, "UnimBitBtn2", "Confirmar");
  UnimBitBtn1 = NewButton<TUnimBitBtn>(row, "UnimBitBtn1", closeCaption);
}

// Tapping 1 and then 2 shows "12"; "C" resets the display to empty.
void NumberKeypad::KeyClick(const std::string& key) {
  if (key == "C")
    edtMesa->Caption("");
  else
    edtMesa->Caption(edtMesa->Caption() + key);
}

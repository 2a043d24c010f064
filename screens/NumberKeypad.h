#pragma once
// The layout the two table screens share: a number keypad with the keys "7"
// "8" "9", "4" "5" "6", "1" "2" "3", "0" (twice as wide) and "C" (the buttons
// UnimButton1 to UnimButton12, no UnimButton3), then the label "Número Mesa",
// the number display edtMesa and the row "Confirmar" and a closing button. A
// digit appends to the display's caption and "C" empties it; no key removes one
// digit and there is no length limit. The screen binds the row's handlers.
#include "platform/web/toolkit/form.h"

class NumberKeypad : public TUnimForm {
 public:
  NumberKeypad(TUniSession& session, const char* caption, const char* closeCaption);

  TUnimLabel* UnimLabel1;    // "Número Mesa"
  TUnimButton* edtMesa;      // the number display: its caption is the typed number
  TUnimBitBtn* UnimBitBtn2;  // "Confirmar"
  TUnimBitBtn* UnimBitBtn1;  // closeCaption

 private:
  void KeyClick(const std::string& key);
};

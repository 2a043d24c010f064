#pragma once
// The number keypad of the two table screens: the keys "7" "8" "9", "4" "5"
// "6", "1" "2" "3", "0" (twice as wide) and "C" in a three-column panel, as the
// buttons UnimButton1 to UnimButton12 (no UnimButton3). A digit appends to the
// display's caption and "C" empties it; no key removes one digit and there is
// no length limit. Its controls belong to the screen it is built on.
#include "platform/web/form.h"

class NumberKeypad {
 public:
  // Builds the keypad on the screen, after the controls made before it.
  explicit NumberKeypad(TUnimForm* form);
  // The button whose caption the keys write; set before the first tap.
  void Display(TUnimButton* display) { display_ = display; }

 private:
  void KeyClick(const std::string& key);

  TUnimButton* display_ = nullptr;
};

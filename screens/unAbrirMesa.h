#pragma once
// Opens a table: the waiter types its number on the keypad and "Confirmar"
// writes the table's head row (cabespera) with the chosen client, or the
// walk-in client, and the signed-in waiter; the main menu comes back.
#include "screens/NumberKeypad.h"

// The keypad's closing button reads "Cancelar"; a tap on the display does nothing.
class TfrmAbrirMesa : public NumberKeypad {
 public:
  explicit TfrmAbrirMesa(TUniSession& session);

 private:
  void UnimFormShow();
  void UnimBitBtn2Click();
  void UnimBitBtn1Click();
};

// The session's screen for opening a table, created on first use.
TfrmAbrirMesa& frmAbrirMesa();

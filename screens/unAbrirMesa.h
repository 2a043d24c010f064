#pragma once
// Opens a table: the waiter types its number on the keypad and "Confirmar"
// writes the table's head row (cabespera) with the chosen client, or the
// walk-in client, and the signed-in waiter; the main menu comes back.
#include "platform/web/form.h"
#include "screens/NumberKeypad.h"

class TfrmAbrirMesa : public TUnimForm {
 public:
  explicit TfrmAbrirMesa(TUniSession& session);

  NumberKeypad keypad;       // writes edtMesa
  TUnimLabel* UnimLabel1;    // "Número Mesa"
  TUnimButton* edtMesa;      // the number display; a tap does nothing
  TUnimBitBtn* UnimBitBtn2;  // "Confirmar"
  TUnimBitBtn* UnimBitBtn1;  // "Cancelar"

 private:
  void UnimFormShow();
  void UnimBitBtn2Click();
  void UnimBitBtn1Click();
};

// The session's screen for opening a table, created on first use.
TfrmAbrirMesa& frmAbrirMesa();

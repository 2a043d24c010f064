#pragma once
// The main menu: the hub of the waiter screens, shown over the sign-in screen.
#include "platform/web/toolkit/form.h"

class TMainmForm : public TUnimForm {
 public:
  explicit TMainmForm(TUniSession& session);

  TUnimButton* UnimButton1;       // "Clientes"
  TUnimButton* UnimButton2;       // "Abrir Mesas"
  TUnimButton* UnimButton3;       // "Pedidos"
  TUnimButton* UnimButton4;       // "Extratos"
  TUnimButton* UnimButton5;       // "Mesas Abertas"
  TUnimLabel* UnimLabel1;         // "Ostrelo 1.0"
  TUnimButton* UnimButtonGarcom;  // "Garçom: " and the waiter's name; a tap does nothing

 private:
  void UnimButton1Click();
  void UnimButton2Click();
  void UnimButton3Click();
  void UnimButton4Click();
  void UnimButton5Click();
};

// The session's main menu, created on first use.
TMainmForm& MainmForm();

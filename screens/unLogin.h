#pragma once
// The sign-in screen: the first screen of every session, never closed; the
// main menu is shown over it.
#include "platform/web/toolkit/form.h"

class TUnimLoginForm1 : public TUnimLoginForm {
 public:
  explicit TUnimLoginForm1(TUniSession& session);

  TUnimImage* UnimImage1;   // logo
  TUnimEdit* edtUsuario;    // waiter code, capitals
  TUnimEdit* edtLoja;       // store code, capitals
  TUnimEdit* edtSenha;      // password, as typed
  TUnimButton* UnimButton1; // "Entrar"
  TUnimImage* UnimImage2;
  TUnimLabel* UnimLabel1;   // "Sarnovi"

 private:
  void UnimLoginFormShow();
  void UnimButton1Click();
};

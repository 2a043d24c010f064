#pragma once
// The open tables: every head row with its number, running total and client,
// read afresh at each showing. A tap makes the table the current one and its
// client the chosen one, and shows its statement over the list.
#include "platform/web/toolkit/form.h"

class TfrmMesasAbertas : public TUnimForm {
 public:
  explicit TfrmMesasAbertas(TUniSession& session);

  TUnimDBGrid* UnimDBGrid1;  // qryMesasAbertas: "Nº Mesa", "Total", "Nome"
  TUnimButton* UnimButton6;  // "Fechar"

 private:
  void UnimFormShow();
  void UnimDBGrid1Click();
  void UnimButton6Click();
};

// The session's open-tables list, created on first use.
TfrmMesasAbertas& frmMesasAbertas();

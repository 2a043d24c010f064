#pragma once
// The table statement: the current table's booked items with their line
// values and the table's total. For the tapped item: "Re-imprimir" (queued
// for printing again, after a question) and "Repetir Venda desse item" (one
// more unit as a new unsent item, then the review); "Nova Venda" starts an
// order for the table; "Fechar" goes back to the main menu.
#include <string>

#include "platform/web/toolkit/form.h"

class TfrmExtrato : public TUnimForm {
 public:
  explicit TfrmExtrato(TUniSession& session);

  TUnimDBGrid* UnimDBGrid1;   // qryExtrato: "Cód.", "Produto", "Qtde", "Total"
  TUnimPanel* UnimPanel1;     // the total bar
  TUnimLabel* UnimLabel1;     // "           Total:"
  TUnimLabel* lblTotal;       // the total, "#,###,##0.00"
  TUnimBitBtn* BtReImprimir;  // "Re-imprimir"
  TUnimBitBtn* btVender;      // "Repetir Venda desse item"
  TUnimBitBtn* BtNovavenda;   // "Nova Venda"
  TUnimBitBtn* UnimBitBtn1;   // "Fechar"

 private:
  void UnimFormShow();
  void BtReImprimirClick();
  void ReImprimirResposta(int resposta, const std::string& mesa, int item);
  // The statement was read; when it was not, it is read again and the waiter told.
  bool ExtratoLido();
  void btVenderClick();
  void BtNovavendaClick();
  void UnimBitBtn2Click();
};

// The session's statement screen, created on first use.
TfrmExtrato& frmExtrato();

// Loads the statement of table `mesa` into qryExtrato (left on its last row),
// sums its total into iTotalExtrato, sets the total label and shows the
// screen (modally when asked). A failure of the showing is dropped; any other
// failure is the caller's. The caller sets the current table and client first.
void AbrirExtratoMesa(const std::string& mesa, bool modal);

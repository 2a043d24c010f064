#pragma once
// The products screen: pick a product from the list the group menu prepared
// (or search for one), set the quantity and up to three observations, and
// "Confirmar" adds it as an unsent item of the current table. Stays open for
// the next item; "Fechar" goes back to the group menu.
#include "platform/web/toolkit/form.h"

class TfrmProdutos : public TUnimForm {
 public:
  explicit TfrmProdutos(TUniSession& session);

  TUnimTabPanel* PaginaProdutos;
  TUnimTabSheet* tabProdutos;     // "Produtos"
  TUnimEdit* edtPesquisa;         // search at every change, capitals, "BUSCAR PRODUTO"
  TUnimDBListGrid* ListGrupos;    // qryProdutos: "CODIGO", "DESCRICAO", "UNID", "FOTO"
  TUnimTabSheet* tabAdicionais;   // hidden
  TUnimTabSheet* tabObservacoes;  // "Observ."
  TUnimEdit* edtObs1;
  TUnimEdit* edtObs2;
  TUnimEdit* edtObs3;
  TUnimDBGrid* UnimDBGrid3;    // "Observação": nothing opens its query
  TUnimTabSheet* tabMontagem;  // hidden
  TUnimButton* edtCod;         // display: the chosen product's code
  TUnimButton* edtProduto;     // display: its description
  TUnimImage* UnimImage1;      // minus
  TUnimEdit* edtQuant;         // quantity, read-only, "1"
  TUnimImage* UnimImage2;      // plus
  TUnimLabel* UnimLabel2;      // "Total:"
  TUnimButton* edtValor;       // display: quantity times unit price
  TUnimBitBtn* UnimBitBtn2;    // "Confirmar"
  TUnimBitBtn* UnimBitBtn1;    // "Fechar"

 private:
  void UnimFormShow();
  void edtPesquisaChange();
  void ListGruposClick();
  void UnimImage1Click();
  void UnimImage2Click();
  void UnimBitBtn2Click();
  void UnimBitBtn1Click();
  void MudarQuantidade(int delta);
  std::string Observacoes() const;
};

// The session's products screen, created on first use.
TfrmProdutos& frmProdutos();

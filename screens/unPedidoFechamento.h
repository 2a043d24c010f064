#pragma once
// The order review: the current table's unsent items, with "Cancelar Item",
// "Inserir Item" (back to the group menu), "Cancelar Pedido" and
// "Confirmar Pedido", which books them all and queues them for printing.
#include <string>

#include "platform/data/query.h"
#include "platform/web/toolkit/form.h"

class TfrmFecharPedido : public TUnimForm {
 public:
  explicit TfrmFecharPedido(TUniSession& session);

  TUnimDBGrid* UnimDBGrid1;        // qryItensPedido: "Cód.", "Produto", "Qtde"
  TUnimButton* UnimButton2;        // "Cancelar Item"
  TUnimButton* UnimButton3;        // "Inserir Item"
  TUnimButton* UnimButton1;        // "Cancelar Pedido"
  TUnimButton* btConfirmarPedido;  // "Confirmar Pedido"

 private:
  void UnimFormShow();
  void UnimButton2Click();
  void UnimButton3Click();
  void UnimButton1Click();
  void btConfirmarPedidoClick();
  void ListarItens();
  enum class Envio { Enviado, SemMesa, ListaMudou };
  // Books every listed row and rewrites the head row. Nothing stands (the
  // caller rolls back) when the table has no head row, when a listed row is
  // no longer unsent as listed (another waiter booked, removed or replaced it),
  // or when the table has an unsent row the list did not show.
  Envio EnviarPedido();
  // The listed row is still in the table's unsent rows, the same entry.
  bool AindaNaoEnviado(TFDQuery& itens);
  void DesfazerEnvio(const std::string& produtoMestre);
};

// The session's review screen, created on first use.
TfrmFecharPedido& frmFecharPedido();

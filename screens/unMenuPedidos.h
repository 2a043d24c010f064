#pragma once
// The product-group menu of the current table: one button per group offered
// to waiters that has an active product (at most 13, by description), filled
// at every showing; a group opens the products screen on its products, "Todos
// Produtos" on all of them, "Finalizar Pedido" the order review.
#include "platform/web/toolkit/form.h"

class TfrmMenuPedidos : public TUnimForm {
 public:
  explicit TfrmMenuPedidos(TUniSession& session);

  // The group buttons btGrupo1 to btGrupo10 and BtGrupo11 to BtGrupo13, by
  // position 1 to 13: the control named "btGrupo" and n, letter case ignored.
  // Its caption is the group's description; an empty one stands for no group.
  TUnimButton* BotaoGrupo(int posicao) const;

  TUnimContainerPanel* UnimContainerPanel1;  // the bottom bar
  TUnimButton* UnimButton1;                  // "Todos Produtos"
  TUnimButton* btConfirmarPedido;            // "Finalizar Pedido"
  TUnimButton* UnimButton2;                  // "Fechar"

 private:
  void UnimFormShow();
  void btGrupoClick(const TUnimButton& grupo, int posicao);
  void btTodosProdutosClick();
  void btConfirmarPedidoClick();
  void UnimButton2Click();
};

// The session's group menu, created on first use.
TfrmMenuPedidos& frmMenuPedidos();

#pragma once
// The client search: the active clients whose name holds the typed text.
// "Selecionar" makes the current row the chosen client, "Cadastrar Novo"
// starts a new client on the registration screen, "Fechar" clears the
// chosen client. The list stays empty until the waiter types.
#include "platform/web/toolkit/form.h"

class TfrmClientes : public TUnimForm {
 public:
  explicit TfrmClientes(TUniSession& session);

  TUnimEdit* edtBuscaCliente;      // capitals, "BUSCAR CLIENTE"; a change searches
  TUnimDBGrid* UnimDBGrid1;        // dsClientes: "Nome", "Celular"
  TUnimButton* UnimButton2;        // "Selecionar"
  TUnimButton* UnimButton3;        // "Cadastrar Novo"
  TUnimButton* btConfirmarPedido;  // "Fechar"
  TFDQuery* dsClientes;            // qryClientes, shared with the registration screen

  // Loads qryClientes with the active clients whose name holds edtBuscaCliente's text.
  void BuscarClientes(bool ordenarPorNome);

 private:
  void UnimFormShow();
  void edtBuscaClienteChange();
  void UnimButton2Click();
  void UnimButton3Click();
  void btConfirmarPedidoClick();
  // True (and the registration screen shown again) while a new client is unsaved.
  bool RetomarCadastroPendente();
};

// The session's client search, created on first use.
TfrmClientes& frmClientes();

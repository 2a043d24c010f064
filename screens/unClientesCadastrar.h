#pragma once
// The client registration, over the client search: four entries bound to the
// new row of qryClientes. "Salvar" writes it and lists it on the search
// screen, "Cancelar" drops it, "Fechar" only closes (the row stays pending).
#include "platform/web/toolkit/form.h"

class TfrmClientesCadastrar : public TUnimForm {
 public:
  explicit TfrmClientesCadastrar(TUniSession& session);

  TUnimLabel* UnimLabel1;          // "Nome"
  TUnimDBEdit* UnimDBEdit1;        // NOME
  TUnimLabel* UnimLabel4;          // "CPF"
  TUnimDBEdit* UnimDBEdit2;        // CPF, numeric keypad
  TUnimLabel* UnimLabel2;          // "CNPJ"
  TUnimDBEdit* UnimDBEdit4;        // CGC, numeric keypad
  TUnimLabel* UnimLabel3;          // "Celular"
  TUnimDBEdit* UnimDBEdit3;        // CELRES, numeric keypad
  TUnimButton* UnimButton2;        // "Salvar"
  TUnimButton* UnimButton3;        // "Cancelar"
  TUnimButton* btConfirmarPedido;  // "Fechar"
  TFDQuery* dsClientes;            // qryClientes, shared with the search screen

 private:
  void UnimButton2Click();
  void UnimButton3Click();
  void btConfirmarPedidoClick();
};

// The session's client registration, created on first use.
TfrmClientesCadastrar& frmClientesCadastrar();

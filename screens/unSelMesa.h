#pragma once
// The table keypad: picks an open table by its number, makes it the current
// table and its client the chosen client, then starts an order for it (the
// "PEDIDOS" path) or opens its statement (the "EXTRATO" path).
#include "screens/NumberKeypad.h"

// The keypad's closing button reads "Fechar"; a tap on the display does what "Confirmar" does.
class TfrmSelMesa : public NumberKeypad {
 public:
  explicit TfrmSelMesa(TUniSession& session);

 private:
  void UnimFormShow();
  void UnimBitBtn2Click();
  void UnimBitBtn1Click();
};

// The session's table keypad, created on first use.
TfrmSelMesa& frmSelMesa();

// Starting an order for the session's current table (iCodMesa), step by step
// in this order, so that each caller handles the failures of each step its own
// way. Each step throws what fails in it.
namespace IniciarPedido {
// 1. qryGrupos reloaded with the groups offered to waiters.
void RecarregarGrupos();
// 2. The captions of the group menu's btGrupo1 to BtGrupo12 emptied (the menu created if need be).
void LimparBotoesGrupo();
// 3. The table's unsent rows deleted: every order starts empty.
void ApagarItensNaoEnviados();
// 4. The group menu shown (plainly); it fills itself again.
void MostrarMenu();
}  // namespace IniciarPedido

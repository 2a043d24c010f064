/*
 * Builds the session's main menu: five navigation buttons, a version label and a bottom button,
 * with each tap routed to another screen. The "Pedidos" and "Extratos" taps set the module's
 * iOrigem before opening the same table picker, so that screen can tell the two apart; "Pedidos"
 * also clears iPedido. The form class registers itself while the program starts.
 */
#include "screens/Mainm.h"

#include "platform/web/app/registry.h"
#include "screens/unAbrirMesa.h"
#include "screens/unClientes.h"
#include "screens/unMesasAbertas.h"
#include "screens/unSelMesa.h"
#include "session/MainModule.h"

namespace {
// The comma expression makes the registration run during static initialization; the bool only
// gives that call a place to run.
const bool registered = (RegisterAppFormClass<TMainmForm>(), true);
}  // namespace

TMainmForm& MainmForm() { return SessionForm<TMainmForm>(); }

TMainmForm::TMainmForm(TUniSession& session) : TUnimForm(session) {
  Caption("Menu de Opções");
  CloseButton.ShowIcon = false;
  UnimButton1 = NewButton(this, "UnimButton1", "Clientes");
  UnimButton1->OnClick = [this] { UnimButton1Click(); };
  UnimButton2 = NewButton(this, "UnimButton2", "Abrir Mesas");
  UnimButton2->OnClick = [this] { UnimButton2Click(); };
  UnimButton3 = NewButton(this, "UnimButton3", "Pedidos");
  UnimButton3->OnClick = [this] { UnimButton3Click(); };
  UnimButton4 = NewButton(this, "UnimButton4", "Extratos");
  UnimButton4->OnClick = [this] { UnimButton4Click(); };
  UnimButton5 = NewButton(this, "UnimButton5", "Mesas Abertas");
  UnimButton5->OnClick = [this] { UnimButton5Click(); };
  UnimLabel1 = new TUnimLabel(this, "UnimLabel1");
  UnimLabel1->Caption("Ostrelo 1.0");
  UnimLabel1->Alignment(taCenter);
  UnimLabel1->Align(alBottom);
  UnimButtonGarcom = NewButton(this, "UnimButtonGarcom", "Fechar App");
  UnimButtonGarcom->Align(alBottom);
}

// The search's own showing closes the list again (its refresh).
void TMainmForm::UnimButton1Click() {
  TUniMainModule& dm = UniMainModule();
  dm.qryClientes->Close();
  dm.qryClientes->Open();
  frmClientes().Show();
}

void TMainmForm::UnimButton2Click() { frmAbrirMesa().ShowModal(); }

void TMainmForm::UnimButton3Click() {
  TUniMainModule& dm = UniMainModule();
  dm.iPedido = "";
  dm.iOrigem = "PEDIDOS";
  // The picker opens modally over the menu, with iOrigem naming the flow it serves.
  frmSelMesa().ShowModal();
}

void TMainmForm::UnimButton4Click() {
  UniMainModule().iOrigem = "EXTRATO";
  frmSelMesa().ShowModal();
}

void TMainmForm::UnimButton5Click() {
  UniMainModule().LimparCliente();
  frmMesasAbertas().Show();
}

/*
 * Opens a table from the keypad screen. The typed number is checked, the table is refused if
 * cabespera already holds a row for it, and otherwise a new head row is inserted through qryMesas
 * and committed. Database errors are shown with their own class name and message, other errors
 * with their type name and what(). On success the table number goes into the session module and
 * the main menu comes back.
 */
#include "screens/unAbrirMesa.h"

#include <typeinfo>

#include "platform/data/database_error.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "screens/Mainm.h"
#include "session/MainModule.h"

namespace {

// The class name the failure message starts with.
std::string ErrorClassName(const std::exception& e) {
  // A database error reports its own class name instead of its C++ type name.
  if (const auto* database = dynamic_cast<const EDatabaseError*>(&e)) return database->ClassName();
  return TypeName(typeid(e));
}

std::string ErrorMessage(const std::exception& e) {
  if (const auto* database = dynamic_cast<const EDatabaseError*>(&e)) return database->Message();
  return e.what();
}

}  // namespace

TfrmAbrirMesa& frmAbrirMesa() { return SessionForm<TfrmAbrirMesa>(); }

TfrmAbrirMesa::TfrmAbrirMesa(TUniSession& session)
    : NumberKeypad(session, "Abrir Mesa", "Cancelar") {
  UnimBitBtn2->OnClick = [this] { UnimBitBtn2Click(); };
  UnimBitBtn1->OnClick = [this] { UnimBitBtn1Click(); };
  OnShow = [this] { UnimFormShow(); };
}

void TfrmAbrirMesa::UnimFormShow() { UniMainModule().AtualizaConexao(); }

void TfrmAbrirMesa::UnimBitBtn1Click() { Close(); }

void TfrmAbrirMesa::UnimBitBtn2Click() {
  TUniMainModule& dm = UniMainModule();
  const std::string mesa = edtMesa->Caption();
  // StrToInt throws past 32 bits: that reaches the error display.
  if (mesa.empty() || mesa == "0" || StrToInt(mesa) > 150) {
    ShowMessage("Mesa Inválida!");
    return;
  }

  dm.Query->Close();
  dm.Query->SQL(" select * from cabespera where mesa = cast(:mesa as varchar(8191))");
  dm.Query->ParamByName("mesa").AsString(mesa);
  dm.Query->Open();
  // Any existing head row for this number means the table is already open.
  if (!dm.Query->IsEmpty()) {
    ShowMessage("ERRO - Mesa econtra-se Aberta");
    return;
  }

  try {
    dm.qryMesas->Close();
    dm.qryMesas->Open();
    dm.qryMesas->Insert();
    dm.qryMesas->FieldByName("DIAHORAABERTURA").AsDateTime(Now());
    dm.qryMesas->FieldByName("MESA").AsString(mesa);
    // Client 10 counts as none: the table goes to the walk-in client.
    if (dm.iCodCliente > 0 && dm.iCodCliente != 10) {
      dm.qryMesas->FieldByName("CDCLIE").AsInteger(dm.iCodCliente);
      dm.qryMesas->FieldByName("NOME").AsString(dm.iNomeCliente);
    } else {
      dm.Query->Close();
      dm.Query->SQL(" select clientesdiversos from parametros ");
      dm.Query->Open();
      // When parametros has no row, CDCLIE and NOME stay unset on the new row.
      if (!dm.Query->IsEmpty()) {
        dm.qryMesas->FieldByName("CDCLIE").AsInteger(
            dm.Query->FieldByName("CLIENTESDIVERSOS").AsInteger());
        dm.qryMesas->FieldByName("NOME").AsString("");
      }
      dm.Query->Close();
    }
    dm.qryMesas->FieldByName("TERMINAL").AsString("WEB");
    // The waiter's code and name come from the signed-in login row.
    dm.qryMesas->FieldByName("VENDEDOR").AsString(dm.qryLogin->FieldByName("CDCOM").AsString());
    dm.qryMesas->FieldByName("USUARIO").AsString(dm.qryLogin->FieldByName("NOMECOMIS").AsString());
    dm.qryMesas->Post();
    dm.Conexao.Commit();
  } catch (const std::exception& e) {
    ShowMessage(ErrorClassName(e) + "\r\nErro na Operação!\r\n" + ErrorMessage(e));
    return;
  }

  // The number is read back from the posted row before qryMesas is closed.
  dm.iCodMesa = dm.qryMesas->FieldByName("MESA").AsString();
  dm.iNumeroMesa = dm.iCodMesa;
  ShowMessage("Mesa Aberta com Sucesso!");
  dm.qryMesas->Close();
  MainmForm().ShowModal();
  // The display is cleared once the menu is up, so the next visit to this screen starts empty.
  edtMesa->Caption("");
  Close();
  MainmForm().Show();
}

/*
 * Uses the number keypad to choose an open table. Confirmar, or a tap on the display, looks the
 * typed number up in cabespera; when a head row exists, it copies that table's number into
 * iCodMesa and iNumeroMesa and its client into the session module. When iOrigem is "PEDIDOS" it
 * runs the IniciarPedido steps in order, otherwise it opens the table's statement. The
 * IniciarPedido functions below carry out those steps on the session's queries and on the group
 * menu.
 */
#include "screens/unSelMesa.h"

#include "screens/unExtrato.h"
#include "screens/unMenuPedidos.h"
#include "session/MainModule.h"

TfrmSelMesa& frmSelMesa() { return SessionForm<TfrmSelMesa>(); }

TfrmSelMesa::TfrmSelMesa(TUniSession& session)
    : NumberKeypad(session, "Selecionar Mesa", "Fechar") {
  edtMesa->OnClick = [this] { UnimBitBtn2Click(); };
  UnimBitBtn2->OnClick = [this] { UnimBitBtn2Click(); };
  UnimBitBtn1->OnClick = [this] { UnimBitBtn1Click(); };
  OnShow = [this] { UnimFormShow(); };
}

void TfrmSelMesa::UnimFormShow() {
  // The connection is refreshed and the display emptied at each showing, so every visit starts
  // with no number typed.
  UniMainModule().AtualizaConexao();
  edtMesa->Caption("");
}

void TfrmSelMesa::UnimBitBtn1Click() { Close(); }

void TfrmSelMesa::UnimBitBtn2Click() {
  TUniMainModule& dm = UniMainModule();
  try {
    dm.Query->Close();
    dm.Query->SQL(" select * from cabespera where mesa = cast(:mesa as varchar(8191))");
    dm.Query->ParamByName("mesa").AsString(edtMesa->Caption());
    dm.Query->Open();
    if (dm.Query->IsEmpty()) {
      // With no head row for the typed number the table is not open, and no session value changes.
      ShowMessage("Mesa não foi aberta\r\nERRO - Erro ao Abrir Mesa");
      return;
    }
    dm.iCodMesa = dm.Query->FieldByName("MESA").AsString();
    dm.iNumeroMesa = dm.Query->FieldByName("MESA").AsString();
    dm.iCodCliente = dm.Query->FieldByName("CDCLIE").AsInteger();
    dm.iNomeCliente = dm.Query->FieldByName("NOME").AsString();
    dm.Query->Close();

    if (dm.iOrigem == "PEDIDOS") {
      // The groups and captions are set again when the menu shows: a failure there is dropped.
      try {
        IniciarPedido::RecarregarGrupos();
        IniciarPedido::LimparBotoesGrupo();
        // The display is emptied only when the reload and the clearing both succeed; the deletion
        // and the menu run whatever happened in them.
        edtMesa->Caption("");
      } catch (const std::exception&) {
      }
      // This step is outside the inner try: a failed deletion reaches the outer catch, is reported
      // as an invalid operation, and the menu is not shown.
      IniciarPedido::ApagarItensNaoEnviados();
      IniciarPedido::MostrarMenu();
    } else {
      // Whatever the statement hands back is dropped without a message; the number stays.
      try {
        AbrirExtratoMesa(dm.iCodMesa, true);
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
    // Any std::exception from the lookup or from an order step ends here, and the session values
    // already copied stay set.
    ShowMessage("ERRO - Operação Inválida!");
  }
}

namespace IniciarPedido {

void RecarregarGrupos() {
  TUniMainModule& dm = UniMainModule();
  dm.qryGrupos->Close();
  dm.qryGrupos->SQL(
      "select cdgrupo,descrgrupo from grupo where exiberestaurante = 1  order by descrgrupo");
  dm.qryGrupos->Open();
}

void LimparBotoesGrupo() {
  // Only positions 1 to 12 are emptied, so the thirteenth button keeps its caption here; the menu
  // sets all its captions again when it shows.
  for (int posicao = 1; posicao <= 12; ++posicao) frmMenuPedidos().BotaoGrupo(posicao)->Caption("");
}

void ApagarItensNaoEnviados() {
  TUniMainModule& dm = UniMainModule();
  dm.qry->Close();
  // Deletes every unsent row of the table, whoever entered it, so the new order starts empty.
  dm.qry->SQL("delete from mercesperawebtemp where mesa = cast(:mesa as varchar(8191))");
  dm.qry->ParamByName("mesa").AsString(dm.iCodMesa);
  dm.qry->ExecSQL();
}

void MostrarMenu() { frmMenuPedidos().Show(); }

}  // namespace IniciarPedido

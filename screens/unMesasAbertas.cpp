/*
 * Lists the open tables from qryMesasAbertas in a grid of number, running total and client name,
 * and reopens that query after refreshing the connection at each showing. A tap copies the tapped
 * row's table number into both iCodMesa and iNumeroMesa and its client code and name into the
 * session module, then hands the number to AbrirExtratoMesa with false.
 */
#include "screens/unMesasAbertas.h"

#include "screens/unExtrato.h"
#include "session/MainModule.h"

TfrmMesasAbertas& frmMesasAbertas() { return SessionForm<TfrmMesasAbertas>(); }

// Every row goes to the browser at once: a restaurant's open tables fit one answer.
TfrmMesasAbertas::TfrmMesasAbertas(TUniSession& session) : TUnimForm(session) {
  Caption("Mesas Abertas");
  UnimDBGrid1 = new TUnimDBGrid(this, "UnimDBGrid1");
  UnimDBGrid1->DataSet(UniMainModule().qryMesasAbertas);
  TUnimDBGridColumn& mesa = UnimDBGrid1->AddColumn("Nº Mesa", "MESA");
  mesa.Alignment = taCenter;
  mesa.TitleAlignment = taCenter;
  mesa.Width = 72;
  TUnimDBGridColumn& total = UnimDBGrid1->AddColumn("Total", "TOTALVENDA");
  total.DisplayFormat = ",0.00";
  total.TitleAlignment = taCenter;
  total.Width = 88;
  UnimDBGrid1->AddColumn("Nome", "NOME");
  UnimDBGrid1->Align(alClient);
  UnimDBGrid1->OnClick = [this] { UnimDBGrid1Click(); };
  UnimButton6 = NewButton(this, "UnimButton6", "Fechar");
  UnimButton6->Align(alBottom);
  UnimButton6->OnClick = [this] { UnimButton6Click(); };
  OnShow = [this] { UnimFormShow(); };
}

void TfrmMesasAbertas::UnimFormShow() {
  TUniMainModule& dm = UniMainModule();
  // The connection is refreshed before Open, so the list is read from the database as it is at
  // this showing.
  dm.AtualizaConexao();
  dm.qryMesasAbertas->Open();
}

void TfrmMesasAbertas::UnimDBGrid1Click() {
  TUniMainModule& dm = UniMainModule();
  TFDQuery& mesas = *dm.qryMesasAbertas;
  // iCodMesa and iNumeroMesa both take MESA: the table's code and its number are the same value
  // here.
  dm.iCodMesa = mesas.FieldByName("MESA").AsString();
  dm.iNumeroMesa = mesas.FieldByName("MESA").AsString();
  dm.iCodCliente = mesas.FieldByName("CDCLIE").AsInteger();
  dm.iNomeCliente = mesas.FieldByName("NOME").AsString();
  AbrirExtratoMesa(mesas.FieldByName("MESA").AsString(), false);
}

void TfrmMesasAbertas::UnimButton6Click() { Close(); }

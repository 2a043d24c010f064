#include "screens/unPedidoFechamento.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/decimal.h"
#include "screens/Mainm.h"
#include "screens/unExtrato.h"
#include "screens/unMenuPedidos.h"
#include "screens/unMesasAbertas.h"
#include "screens/unSelMesa.h"
#include "session/MainModule.h"

namespace {

// An add-on is a catalogue product whose description starts with "ADIC", exactly so.
bool Adicional(std::string_view descricao) { return descricao.substr(0, 4) == "ADIC"; }

// The add-on rule on a new row whose CDMRC and description were just set: a
// product becomes the master product; an add-on goes under it, indented. An
// add-on with no product before it in this order keeps its own code.
void RegraAdicional(TUniMainModule& dm, TFDQuery& nova, const char* campoDescricao,
                    const std::string& descricao, bool temMestre) {
  if (!Adicional(descricao)) {
    dm.iProdutoMestre = nova.FieldByName("CDMRC").AsString();
    return;
  }
  if (temMestre) nova.FieldByName("CDMRC").AsString(dm.iProdutoMestre);
  nova.FieldByName(campoDescricao).AsString("     " + descricao);
}

// The listed row's own entry among the table's unsent rows: its key, its
// product and the time it was entered. Another waiter's item that took the
// same number after this row was thrown away is not it.
const char* const kMesmaEntrada =
    " mesa = cast(:mesa as varchar(8191)) and item = :item"
    " and cdmrc is not distinct from cast(:cdmrc as varchar(8191))"
    " and data is not distinct from :data and hora is not distinct from :hora";

void MesmaEntrada(TFDQuery& alvo, TFDQuery& itens) {
  alvo.ParamByName("mesa").AsString(itens.FieldByName("MESA").AsString());
  alvo.ParamByName("item").AsInteger(itens.FieldByName("ITEM").AsInteger());
  for (const char* coluna : {"CDMRC", "DATA", "HORA"}) {
    const TField& campo = itens.FieldByName(coluna);
    TParam& param = alvo.ParamByName(coluna);
    if (campo.IsNull())
      param.Clear();
    else if (campo.DataType() == TFieldType::String)
      param.AsString(campo.AsString());
    else
      param.AsDateTime(campo.AsDateTime());
  }
}

}  // namespace

TfrmFecharPedido& frmFecharPedido() { return SessionForm<TfrmFecharPedido>(); }

TfrmFecharPedido::TfrmFecharPedido(TUniSession& session) : TUnimForm(session) {
  Caption("Fechar Pedido");
  UnimDBGrid1 = new TUnimDBGrid(this, "UnimDBGrid1");
  UnimDBGrid1->DataSet(UniMainModule().qryItensPedido);
  UnimDBGrid1->AddColumn("Cód.", "CDMRC").Width = 56;
  UnimDBGrid1->AddColumn("Produto", "DESCRICAO");
  TUnimDBGridColumn& qtde = UnimDBGrid1->AddColumn("Qtde", "QTDE");
  qtde.TitleAlignment = taCenter;
  qtde.Alignment = taCenter;
  qtde.Width = 56;
  UnimDBGrid1->Align(alClient);
  UnimButton2 = NewButton(this, "UnimButton2", "Cancelar Item");
  UnimButton2->OnClick = [this] { UnimButton2Click(); };
  UnimButton3 = NewButton(this, "UnimButton3", "Inserir Item");
  UnimButton3->OnClick = [this] { UnimButton3Click(); };
  UnimButton1 = NewButton(this, "UnimButton1", "Cancelar Pedido");
  UnimButton1->OnClick = [this] { UnimButton1Click(); };
  btConfirmarPedido = NewButton(this, "btConfirmarPedido", "Confirmar Pedido");
  btConfirmarPedido->OnClick = [this] { btConfirmarPedidoClick(); };
  OnShow = [this] { UnimFormShow(); };
}

void TfrmFecharPedido::UnimFormShow() {
  TUniMainModule& dm = UniMainModule();
  std::string caption = "Extrato Mesa: " + dm.iNumeroMesa;
  if (!dm.iNomeCliente.empty()) caption += " (" + dm.iNomeCliente + ")";
  Caption(caption);
  ListarItens();
}

// The table's unsent rows in the order they were entered: the add-on rule needs it.
void TfrmFecharPedido::ListarItens() {
  TUniMainModule& dm = UniMainModule();
  dm.qryItensPedido->Close();
  dm.qryItensPedido->SQL(
      "select * from mercesperawebtemp where mesa = cast(:mesa as varchar(8191)) order by item");
  dm.qryItensPedido->ParamByName("mesa").AsString(dm.iNumeroMesa);
  dm.qryItensPedido->Open();
}

void TfrmFecharPedido::UnimButton2Click() {
  TUniMainModule& dm = UniMainModule();
  // A list the database failed to give: no row of it was chosen. It is read
  // again for the waiter to choose from.
  if (!dm.qryItensPedido->Active()) {
    ListarItens();
    ShowMessage("Nenhum item selecionado. ERRO!");
    return;
  }
  if (dm.qryItensPedido->IsEmpty() || dm.qryItensPedido->FieldByName("ITEM").AsInteger() < 0) {
    ShowMessage("Nenhum item selecionado. ERRO!");
    return;
  }
  dm.Query->Close();
  dm.Query->SQL(std::string("delete from mercesperawebtemp where") + kMesmaEntrada);
  MesmaEntrada(*dm.Query, *dm.qryItensPedido);
  dm.Query->ExecSQL();
  dm.qryItensPedido->Close();
  dm.qryItensPedido->Open();
}

void TfrmFecharPedido::UnimButton3Click() {
  Close();
  frmMenuPedidos().ShowModal();
}

void TfrmFecharPedido::UnimButton1Click() {
  TUniMainModule& dm = UniMainModule();
  dm.Query->Close();
  dm.Query->SQL("delete from mercesperawebtemp where mesa = cast(:mesa as varchar(8191))");
  dm.Query->ParamByName("mesa").AsString(dm.qryItensPedido->FieldByName("MESA").AsString());
  dm.Query->ExecSQL();
  Close();
  frmMenuPedidos().Close();
  frmSelMesa().Close();
  MainmForm().Show();
}

// All or nothing: the rows, the total, the head row and the removal commit
// together, so a failure part-way leaves the order unsent and a second tap
// books each item once.
void TfrmFecharPedido::btConfirmarPedidoClick() {
  TUniMainModule& dm = UniMainModule();
  // A list lost with the database after an earlier failure is read again
  // first: confirming an unread list would book nothing.
  if (!dm.qryItensPedido->Active()) ListarItens();
  const std::string produtoMestre = dm.iProdutoMestre;
  Envio envio = Envio::SemMesa;
  try {
    TTransactionScope transacao(dm.Conexao);
    envio = EnviarPedido();
    if (envio == Envio::Enviado) transacao.Commit();
  } catch (...) {
    DesfazerEnvio(produtoMestre);
    throw;
  }
  if (envio == Envio::SemMesa) {
    DesfazerEnvio(produtoMestre);
    ShowMessage("ERRO - Mesa " + dm.iCodMesa + " não encontrada! Pedido não enviado.");
    return;
  }
  if (envio == Envio::ListaMudou) {
    DesfazerEnvio(produtoMestre);
    ListarItens();  // the table's unsent rows as they are now
    ShowMessage("ERRO - Itens alterados por outro garçom! Confira o pedido e confirme novamente.");
    return;
  }

  dm.Query->Close();
  Close();
  frmMenuPedidos().Close();
  frmSelMesa().Close();
  frmExtrato().Close();
  frmMesasAbertas().Close();
  dm.qryMesasAbertas->Close();
  dm.qryExtrato->Close();
  dm.LimparCliente();
  MainmForm().Show();
}

TfrmFecharPedido::Envio TfrmFecharPedido::EnviarPedido() {
  TUniMainModule& dm = UniMainModule();
  TFDQuery& itens = *dm.qryItensPedido;
  bool temMestre = false;                             // a product came before, in this order
  std::vector<std::pair<std::string, int>> enviados;  // (MESA, ITEM) of every booked row
  for (itens.First(); !itens.Eof(); itens.Next()) {
    if (!AindaNaoEnviado(itens)) return Envio::ListaMudou;
    const std::string descricao = itens.FieldByName("DESCRICAO").AsString();
    enviados.emplace_back(itens.FieldByName("MESA").AsString(),
                          itens.FieldByName("ITEM").AsInteger());

    TFDQuery& item = *dm.qryItensMesa;
    item.Close();
    item.Open();
    item.Insert();
    item.FieldByName("CDMRC").AsString(itens.FieldByName("CDMRC").AsString());
    item.FieldByName("DESCRMERC").AsString(descricao);
    RegraAdicional(dm, item, "DESCRMERC", descricao, temMestre);
    item.FieldByName("MESA").AsString(itens.FieldByName("MESA").AsString());
    item.FieldByName("ITEM").AsInteger(itens.FieldByName("ITEM").AsInteger());
    item.FieldByName("QTDE").AsFloat(itens.FieldByName("QTDE").AsFloat());
    item.FieldByName("PRVENDA").AsDecimal(itens.FieldByName("UNITARIO").AsDecimal());
    item.FieldByName("OBS1").AsString(itens.FieldByName("COMPLEMENTO").AsString());
    item.FieldByName("DESCONTO").AsDecimal(itens.FieldByName("DESCONTO").AsDecimal());
    item.Post();

    TFDQuery& web = *dm.qryItensWeb;
    web.Close();
    web.Open();
    web.Insert();
    web.FieldByName("CDMRC").AsString(itens.FieldByName("CDMRC").AsString());
    web.FieldByName("DESCRICAO").AsString(descricao);
    RegraAdicional(dm, web, "DESCRICAO", descricao, temMestre);
    web.FieldByName("MESA").AsString(itens.FieldByName("MESA").AsString());
    web.FieldByName("ITEM").AsInteger(itens.FieldByName("ITEM").AsInteger());
    web.FieldByName("QTDE").AsFloat(itens.FieldByName("QTDE").AsFloat());
    web.FieldByName("UNITARIO").AsDecimal(itens.FieldByName("UNITARIO").AsDecimal());
    web.FieldByName("TOTAL").AsDecimal(
        (itens.FieldByName("UNITARIO").AsDecimal() - itens.FieldByName("DESCONTO").AsDecimal()) *
        Decimal::FromDouble(itens.FieldByName("QTDE").AsFloat()));
    web.FieldByName("COMPLEMENTO").AsString(itens.FieldByName("COMPLEMENTO").AsString());
    web.FieldByName("DATA").AsDateTime(Date());
    web.FieldByName("HORA").AsDateTime(Time());
    web.FieldByName("IMPRIMIR").AsInteger(itens.FieldByName("IMPRIMIR").AsInteger());
    web.FieldByName("IMPRESSO").AsInteger(0);
    web.FieldByName("GARCOM").AsString(dm.iNomeGarcom);
    web.FieldByName("IMPRESSORA").AsString(itens.FieldByName("IMPRESSORA").AsString());
    web.FieldByName("DESCONTO").AsDecimal(itens.FieldByName("DESCONTO").AsDecimal());
    web.Post();

    if (!Adicional(descricao)) temMestre = true;
  }
  itens.Close();
  dm.qryItensMesa->Close();
  dm.qryPedidos->Close();

  dm.qry->Close();
  dm.qry->SQL(
      "select (qtde * (prvenda - desconto)) as total from mercespera"
      " where mesa = cast(:mesa as varchar(8191))");
  dm.qry->ParamByName("mesa").AsString(dm.iCodMesa);
  dm.qry->Open();
  double total = 0;
  for (dm.qry->First(); !dm.qry->Eof(); dm.qry->Next())
    total += dm.qry->FieldByName("total").AsFloat();
  dm.qry->Close();

  dm.qryPedidos->Close();
  dm.qryPedidos->SQL("select * from cabespera where mesa = cast(:mesa as varchar(8191))");
  dm.qryPedidos->ParamByName("mesa").AsString(dm.iCodMesa);
  dm.qryPedidos->Open();
  if (dm.qryPedidos->IsEmpty()) return Envio::SemMesa;
  dm.qryPedidos->Edit();
  dm.qryPedidos->FieldByName("TOTALVENDA").AsFloat(total);
  dm.qryPedidos->FieldByName("VENDEDOR").AsString(dm.iNomeGarcom);
  dm.qryPedidos->FieldByName("TERMINAL").AsString("WEB");
  dm.qryPedidos->FieldByName("USUARIO").AsString(dm.qryLogin->FieldByName("NOMECOMIS").AsString());
  dm.qryPedidos->Post();

  // Only the rows booked here go: one entered meanwhile by another session is
  // not booked unseen, and the order then goes with none of its items.
  dm.qry->Close();
  dm.qry->SQL(
      "delete from mercesperawebtemp where mesa = cast(:mesa as varchar(8191)) and item = :item");
  for (const auto& [mesa, item] : enviados) {
    dm.qry->ParamByName("mesa").AsString(mesa);
    dm.qry->ParamByName("item").AsInteger(item);
    dm.qry->ExecSQL();
  }
  dm.qry->Close();
  dm.qry->SQL(
      "select count(*) as itens from mercesperawebtemp where mesa = cast(:mesa as varchar(8191))");
  dm.qry->ParamByName("mesa").AsString(dm.iNumeroMesa);
  dm.qry->Open();
  const bool restam = dm.qry->FieldByName("itens").AsInteger() > 0;
  dm.qry->Close();
  return restam ? Envio::ListaMudou : Envio::Enviado;
}

// A review open while another waiter's "Nova Venda" or confirmation took its
// rows, and new ones came under the same item numbers, would book the old
// rows and remove the new ones.
bool TfrmFecharPedido::AindaNaoEnviado(TFDQuery& itens) {
  TFDQuery& busca = *UniMainModule().qry;
  busca.Close();
  busca.SQL(std::string("select item from mercesperawebtemp where") + kMesmaEntrada);
  MesmaEntrada(busca, itens);
  busca.Open();
  const bool listado = !busca.IsEmpty();
  busca.Close();
  return listado;
}

// After a rollback: nothing half-written stays pending, and the list shows
// the unsent rows again. The rows read before still stand for the database
// (nothing was committed); a list already closed is read again now if the
// database answers, else at the next confirmation.
void TfrmFecharPedido::DesfazerEnvio(const std::string& produtoMestre) {
  TUniMainModule& dm = UniMainModule();
  dm.qryItensMesa->Close();
  dm.qryItensWeb->Close();
  dm.qryPedidos->Close();
  dm.iProdutoMestre = produtoMestre;
  if (dm.qryItensPedido->Active()) {
    dm.qryItensPedido->First();
    return;
  }
  try {
    ListarItens();
  } catch (const std::exception&) {  // the failure being reported is the one that matters
  }
}

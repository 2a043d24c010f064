#include "screens/unExtrato.h"

#include <stdexcept>
#include <string>

#include "platform/data/database_error.h"
#include "platform/rtl/format_float.h"
#include "screens/GravarItemPedido.h"
#include "screens/Mainm.h"
#include "screens/unMenuPedidos.h"
#include "screens/unPedidoFechamento.h"
#include "screens/unSelMesa.h"
#include "session/MainModule.h"

namespace {
const char* const kProdutoInativo = "ERRO - Produto inativo ou inexistente!";
const char* const kListaRecarregada = "A lista foi recarregada. Escolha o item novamente.";

// The statement's rows, on its statement as set, and its total with the label.
void LerExtrato() {
  TUniMainModule& dm = UniMainModule();
  TFDQuery& extrato = *dm.qryExtrato;
  extrato.Close();
  extrato.Open();
  extrato.First();

  // Each line in extended precision, the running sum rounded to a double at
  // every row. Ends on the last row: the row actions' row until one is tapped.
  dm.iTotalExtrato = 0;
  for (; !extrato.Eof(); extrato.Next()) {
    const long double linha = (static_cast<long double>(extrato.FieldByName("PRVENDA").AsFloat()) -
                               extrato.FieldByName("DESCONTO").AsFloat()) *
                              extrato.FieldByName("QTDE").AsFloat();
    dm.iTotalExtrato = static_cast<double>(dm.iTotalExtrato + linha);
  }
  frmExtrato().lblTotal->Caption(FormatFloat("#,###,##0.00", dm.iTotalExtrato));
}
}  // namespace

TfrmExtrato& frmExtrato() { return SessionForm<TfrmExtrato>(); }

TfrmExtrato::TfrmExtrato(TUniSession& session) : TUnimForm(session) {
  Caption("Extrato");
  UnimDBGrid1 = new TUnimDBGrid(this, "UnimDBGrid1");
  UnimDBGrid1->DataSet(UniMainModule().qryExtrato);
  UnimDBGrid1->AddColumn("Cód.", "CDMRC").Width = 56;
  UnimDBGrid1->AddColumn("Produto", "DESCRMERC");
  TUnimDBGridColumn& qtde = UnimDBGrid1->AddColumn("Qtde", "QTDE");
  qtde.TitleAlignment = taCenter;
  qtde.Width = 56;
  TUnimDBGridColumn& total = UnimDBGrid1->AddColumn("Total", "TOTAL");
  total.DisplayFormat = ",0.00";
  total.TitleAlignment = taCenter;
  total.Width = 80;
  UnimDBGrid1->Align(alClient);

  UnimPanel1 = new TUnimPanel(this, "UnimPanel1");
  UnimPanel1->Columns(2);
  UnimLabel1 = new TUnimLabel(UnimPanel1, "UnimLabel1");
  UnimLabel1->Caption("           Total:");
  UnimLabel1->Alignment(taRightJustify);
  lblTotal = new TUnimLabel(UnimPanel1, "lblTotal");
  lblTotal->Caption("0,00");
  lblTotal->Alignment(taRightJustify);

  BtReImprimir = NewButton<TUnimBitBtn>(this, "BtReImprimir", "Re-imprimir");
  BtReImprimir->OnClick = [this] { BtReImprimirClick(); };
  btVender = NewButton<TUnimBitBtn>(this, "btVender", "Repetir Venda desse item");
  btVender->OnClick = [this] { btVenderClick(); };
  BtNovavenda = NewButton<TUnimBitBtn>(this, "BtNovavenda", "Nova Venda");
  BtNovavenda->OnClick = [this] { BtNovavendaClick(); };
  UnimBitBtn1 = NewButton<TUnimBitBtn>(this, "UnimBitBtn1", "Fechar");
  UnimBitBtn1->OnClick = [this] { UnimBitBtn2Click(); };
  OnShow = [this] { UnimFormShow(); };
}

void AbrirExtratoMesa(const std::string& mesa, bool modal) {
  TFDQuery& extrato = *UniMainModule().qryExtrato;
  extrato.Close();
  extrato.SQL(
      "select mercespera.*,qtde *(prvenda - desconto) as total from mercespera"
      " where mesa = cast(:mesa as varchar(8191))");
  extrato.ParamByName("mesa").AsString(mesa);
  LerExtrato();
  try {
    if (modal)
      frmExtrato().ShowModal();
    else
      frmExtrato().Show();
  } catch (const std::exception&) {
  }
}

void TfrmExtrato::UnimFormShow() {
  TUniMainModule& dm = UniMainModule();
  std::string caption = "Extrato Mesa: " + dm.iNumeroMesa;
  if (!dm.iNomeCliente.empty()) caption += " (" + dm.iNomeCliente + ")";
  Caption(caption);
}

// A statement the database failed to give has no row the waiter chose: it is
// read again for the waiter to choose from, and nothing is done.
bool TfrmExtrato::ExtratoLido() {
  TFDQuery& extrato = *UniMainModule().qryExtrato;
  if (extrato.Active()) return true;
  LerExtrato();
  ShowMessage(kListaRecarregada);
  return false;
}

void TfrmExtrato::BtReImprimirClick() {
  if (!ExtratoLido()) return;
  TUniMainModule& dm = UniMainModule();
  TFDQuery& extrato = *dm.qryExtrato;
  // With no row there is no item to name: the look-up cannot be made.
  if (extrato.IsEmpty())
    throw EDatabaseError("EDatabaseError", "Extrato sem itens: nenhum item para re-imprimir.");
  dm.Query->Close();
  dm.Query->SQL(
      "select impressora from mercesperaweb where mesa = cast(:mesa as varchar(8191))"
      " and cdmrc = cast(:cdmrc as varchar(8191)) and item = :item");
  dm.Query->ParamByName("mesa").AsString(extrato.FieldByName("MESA").AsString());
  dm.Query->ParamByName("cdmrc").AsString(extrato.FieldByName("CDMRC").AsString());
  dm.Query->ParamByName("item").AsInteger(extrato.FieldByName("ITEM").AsInteger());
  dm.Query->Open();
  if (dm.Query->FieldByName("impressora").AsString().empty())
    ShowMessage("item não tem impressora associada");
  else
    MessageDlg("Confirma re-impressão desse item?", mtConfirmation, {mbYes, mbNo},
               [this, mesa = extrato.FieldByName("MESA").AsString(),
                item = extrato.FieldByName("ITEM").AsInteger()](int resposta) {
                 ReImprimirResposta(resposta, mesa, item);
               });
  dm.Query->Close();
}

// The item the question was asked for: a row tap that reached the server
// while the question stood does not change what is marked.
void TfrmExtrato::ReImprimirResposta(int resposta, const std::string& mesa, int item) {
  if (resposta != mrYes) {
    ShowMessage("Opção incorreta - Repita operação!");
    return;
  }
  TUniMainModule& dm = UniMainModule();
  try {
    dm.Query->Close();
    dm.Query->SQL(
        "update mercesperaweb set impresso=0, imprimir=2"
        " where mesa = cast(:mesa as varchar(8191)) and item = :item");
    dm.Query->ParamByName("mesa").AsString(mesa);
    dm.Query->ParamByName("item").AsInteger(item);
    dm.Query->ExecSQL();
    dm.Conexao.Commit();
  } catch (const std::exception&) {
    ShowMessage("ERRO - Repita operação!");
  }
}

// One more unit of the row's product at its current price, with the
// observations of an earlier order of it for the table, then the review. The
// row is written all or nothing: a failure leaves none, and a review already
// shown is read again so it does not list it.
void TfrmExtrato::btVenderClick() {
  if (!ExtratoLido()) return;
  TUniMainModule& dm = UniMainModule();
  TFDQuery& extrato = *dm.qryExtrato;
  bool revisaoMostrada = false;
  try {
    dm.iOrigem = "PEDIDOS";
    dm.qryProdutos->Close();
    dm.qryProdutos->SQL(
        " select cdmrc,descrmerc,prvenda1,foto from mercad   where status = 'A'"
        " and cdmrc = cast(:cdmrc as varchar(8191)) order by descrmerc ");
    dm.qryProdutos->ParamByName("cdmrc").AsString(extrato.FieldByName("CDMRC").AsString());
    dm.qryProdutos->Open();
    // A product made inactive or removed since (or no row at all): nothing to write.
    if (dm.qryProdutos->IsEmpty()) {
      ShowMessage(kProdutoInativo);
      return;
    }
    dm.iQuantidade = 1;
    dm.iCod_Produto = dm.qryProdutos->FieldByName("CDMRC").AsString();
    dm.iUnitario = dm.qryProdutos->FieldByName("PRVENDA1").AsFloat();
    dm.iDescricao_prod = dm.qryProdutos->FieldByName("DESCRMERC").AsString();

    GravarItemPedido gravar(dm);
    gravar.NumeroItem(dm.iCodMesa);

    dm.Query->Close();
    dm.Query->SQL(
        "select * from mercesperaweb where mesa = cast(:mesa as varchar(8191))"
        " and cdmrc = cast(:cdmrc as varchar(8191))");
    dm.Query->ParamByName("mesa").AsString(extrato.FieldByName("MESA").AsString());
    dm.Query->ParamByName("cdmrc").AsString(extrato.FieldByName("CDMRC").AsString());
    dm.Query->Open();
    dm.iComplemento = dm.Query->FieldByName("complemento").AsString();
    const int codGrade = dm.Query->FieldByName("cod_grade").AsInteger();

    gravar.InserirLinha({.Mesa = dm.iCodMesa,
                         .Produto = dm.iCod_Produto,
                         .Descricao = dm.iDescricao_prod,
                         .Quantidade = dm.iQuantidade,
                         .Unitario = dm.iUnitario,
                         .Complemento = dm.iComplemento,
                         .CodGrade = codGrade,
                         .DescricaoGrade = dm.iDescricao_grade,
                         .Adc2 = "",
                         .Garcom = dm.iNomeGarcom});
    revisaoMostrada = true;
    frmFecharPedido().ShowModal();
    gravar.Gravar();
    gravar.Sucesso();
  } catch (const std::exception&) {
    GravarItemPedido::Falha();
    if (revisaoMostrada) {
      dm.qryItensPedido->Close();
      dm.qryItensPedido->Open();
    }
  }
}

void TfrmExtrato::BtNovavendaClick() {
  if (!ExtratoLido()) return;
  TUniMainModule& dm = UniMainModule();
  const std::string mesa = dm.qryExtrato->FieldByName("MESA").AsString();
  dm.iOrigem = "PEDIDOS";
  dm.Query->Close();
  dm.Query->SQL(" select * from cabespera where mesa = cast(:mesa as varchar(8191))");
  dm.Query->ParamByName("mesa").AsString(mesa);
  dm.Query->Open();
  if (dm.Query->IsEmpty()) return;  // the table was closed meanwhile, or no row
  dm.iCodMesa = mesa;
  dm.iNumeroMesa = mesa;
  dm.Query->Close();

  // The chosen client stays: it came from the head row when the statement opened.
  IniciarPedido::RecarregarGrupos();
  try {
    IniciarPedido::LimparBotoesGrupo();
  } catch (const std::exception&) {
  }
  IniciarPedido::ApagarItensNaoEnviados();
  IniciarPedido::MostrarMenu();
}

// The open-tables list, when the statement came from it, stays beneath the menu.
void TfrmExtrato::UnimBitBtn2Click() {
  Close();
  frmSelMesa().Close();
  frmMenuPedidos().Close();
  MainmForm().Show();
}

/*
 * Lets a waiter pick a product from qryProdutos through dsProdutos, set a quantity and up to three
 * observations, and record it through GravarItemPedido as a row of the current table iCodMesa. A
 * tap on a list row fills the code, description and price displays and iUnitario. The minus and
 * plus images change the quantity and recompute the total from iUnitario. Confirmar copies
 * everything into the session module, writes the row and clears the inputs for the next item. Each
 * change of the search field replaces qryProdutos's SQL with a description search.
 */
#include "screens/unProdutos.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/rtl/convert.h"
#include "platform/rtl/format_float.h"
#include "screens/GravarItemPedido.h"
#include "screens/unMenuPedidos.h"
#include "session/MainModule.h"

namespace {
// Money display with two decimals and thousand groups, e.g. 1234.5 shows as 1,234.50.
const char* const kValor = "#,###,##0.00";
// Put between the observations when Observacoes joins the second and third onto the first.
const char* const kSeparadorObs = "</lf>   ";
}  // namespace

TfrmProdutos& frmProdutos() { return SessionForm<TfrmProdutos>(); }

TfrmProdutos::TfrmProdutos(TUniSession& session) : TUnimForm(session) {
  TUniMainModule& dm = UniMainModule();
  TitleVisible(false);

  PaginaProdutos = new TUnimTabPanel(this, "PaginaProdutos");
  tabProdutos = new TUnimTabSheet(PaginaProdutos, "tabProdutos");
  tabProdutos->Caption("Produtos");
  edtPesquisa = new TUnimEdit(tabProdutos, "edtPesquisa");
  edtPesquisa->CharCase(ecUpperCase);
  edtPesquisa->EmptyText("BUSCAR PRODUTO");
  edtPesquisa->OnChange = [this] { edtPesquisaChange(); };
  ListGrupos = new TUnimDBListGrid(tabProdutos, "ListGrupos");
  ListGrupos->DataSet(dm.dsProdutos);
  ListGrupos->AddColumn("CODIGO", "CDMRC").Width = 56;
  ListGrupos->AddColumn("DESCRICAO", "DESCRMERC");
  TUnimDBGridColumn& unid = ListGrupos->AddColumn("UNID", "PRVENDA1");
  unid.DisplayFormat = ",0.00";
  unid.Width = 64;
  TUnimDBGridColumn& foto = ListGrupos->AddColumn("FOTO", "FOTO");
  foto.Picture = true;
  foto.Width = 80;
  ListGrupos->Striped(true);
  ListGrupos->CssClass("loading loading-indicator");
  ListGrupos->Align(alClient);
  ListGrupos->OnClick = [this] { ListGruposClick(); };

  tabAdicionais = new TUnimTabSheet(PaginaProdutos, "tabAdicionais");
  tabAdicionais->Caption("Adicionais");
  tabObservacoes = new TUnimTabSheet(PaginaProdutos, "tabObservacoes");
  tabObservacoes->Caption("Observ.");
  auto observacao = [this](const char* name, const char* hint) {
    auto* edit = new TUnimEdit(tabObservacoes, name);
    edit->CharCase(ecUpperCase);
    edit->EmptyText(hint);
    return edit;
  };
  edtObs1 = observacao("edtObs1", "Obs 01");
  edtObs2 = observacao("edtObs2", "Obs 02");
  edtObs3 = observacao("edtObs3", "Obs 03");
  UnimDBGrid3 = new TUnimDBGrid(tabObservacoes, "UnimDBGrid3");
  UnimDBGrid3->DataSet(dm.dsObs);
  UnimDBGrid3->AddColumn("Observação", "OBS1");
  tabMontagem = new TUnimTabSheet(PaginaProdutos, "tabMontagem");
  tabMontagem->Caption("Montagem");
  PaginaProdutos->ActivePage(tabProdutos);
  PaginaProdutos->Align(alClient);

  auto* linhaProduto = new TUnimContainerPanel(this, "pnProduto");
  linhaProduto->Horizontal(true);
  edtCod = new TUnimButton(linhaProduto, "edtCod");
  edtCod->Width(72);
  edtProduto = new TUnimButton(linhaProduto, "edtProduto");

  // Fixed widths: the keys stay where the thumb is while the value changes.
  auto* linhaQuantidade = new TUnimContainerPanel(this, "pnQuantidade");
  linhaQuantidade->Horizontal(true);
  UnimImage1 = new TUnimImage(linhaQuantidade, "UnimImage1");
  UnimImage1->Url("/files/screens/menos.svg");
  UnimImage1->Size(48, 48);
  UnimImage1->OnClick = [this] { UnimImage1Click(); };
  edtQuant = new TUnimEdit(linhaQuantidade, "edtQuant");
  edtQuant->Text("1");
  edtQuant->ReadOnly(true);
  edtQuant->InputType(itNumber);
  edtQuant->Width(56);
  UnimImage2 = new TUnimImage(linhaQuantidade, "UnimImage2");
  UnimImage2->Url("/files/screens/mais.svg");
  UnimImage2->Size(48, 48);
  UnimImage2->OnClick = [this] { UnimImage2Click(); };
  UnimLabel2 = new TUnimLabel(linhaQuantidade, "UnimLabel2");
  UnimLabel2->Caption("Total:");
  UnimLabel2->Alignment(taRightJustify);
  UnimLabel2->Width(48);
  edtValor = new TUnimButton(linhaQuantidade, "edtValor");

  auto* botoes = new TUnimContainerPanel(this, "pnBotoes");
  botoes->Columns(2);
  botoes->Align(alBottom);
  UnimBitBtn2 = NewButton<TUnimBitBtn>(botoes, "UnimBitBtn2", "Confirmar");
  UnimBitBtn2->OnClick = [this] { UnimBitBtn2Click(); };
  UnimBitBtn1 = NewButton<TUnimBitBtn>(botoes, "UnimBitBtn1", "Fechar");
  UnimBitBtn1->OnClick = [this] { UnimBitBtn1Click(); };

  OnShow = [this] { UnimFormShow(); };
}

void TfrmProdutos::UnimFormShow() {
  // At each showing the add-on and assembly tabs are hidden again and the product tab is brought
  // forward. The chosen code and description are emptied, which also stops the quantity keys until
  // a new pick, because MudarQuantidade returns on an empty description. Quantity, total and
  // observations are not reset here.
  tabAdicionais->TabVisible(false);
  tabMontagem->TabVisible(false);
  PaginaProdutos->ActivePage(tabProdutos);
  edtCod->Caption("");
  edtProduto->Caption("");
}

void TfrmProdutos::edtPesquisaChange() {
  TUniMainModule& dm = UniMainModule();
  dm.qryProdutos->Close();
  dm.qryProdutos->SQL(
      "select cdmrc,descrmerc,prvenda1,foto from mercad"
      " where descrmerc like '%' || cast(:texto as varchar(8191)) || '%' order by descrmerc");
  // The typed text goes in as a parameter inside the pattern; an empty text gives '%%', which
  // matches every product whose description is not null.
  dm.qryProdutos->ParamByName("texto").AsString(edtPesquisa->Text());
  dm.qryProdutos->Open();
}

void TfrmProdutos::ListGruposClick() {
  TUniMainModule& dm = UniMainModule();
  // Reads the row of qryProdutos the list points at after the tap. The total shows the unit price
  // alone; the quantity keys multiply it afterwards.
  edtCod->Caption(dm.qryProdutos->FieldByName("CDMRC").AsString());
  edtProduto->Caption(dm.qryProdutos->FieldByName("DESCRMERC").AsString());
  dm.iUnitario = dm.qryProdutos->FieldByName("PRVENDA1").AsFloat();
  edtValor->Caption(FormatFloat(kValor, dm.iUnitario));
}

void TfrmProdutos::UnimImage1Click() { MudarQuantidade(-1); }

void TfrmProdutos::UnimImage2Click() { MudarQuantidade(+1); }

void TfrmProdutos::MudarQuantidade(int delta) {
  if (edtProduto->Caption().empty()) return;
  // Widened to 64 bits so adding delta to the largest int cannot overflow. The floor is 1: 1 minus
  // 1 gives 0, which is raised back to 1.
  int64_t quantidade = int64_t{StrToInt(edtQuant->Text())} + delta;
  if (quantidade < 1) quantidade = 1;
  edtQuant->Text(std::to_string(quantidade));
  // Recomputed from iUnitario of the last pick, e.g. quantity 3 at 12.50 shows 37.50.
  edtValor->Caption(
      FormatFloat(kValor, static_cast<double>(quantidade) * UniMainModule().iUnitario));
}

std::string TfrmProdutos::Observacoes() const {
  // The first observation always starts the text, even when empty; the second and third follow the
  // separator only when filled. With only the third set to SEM GELO, the result is the separator
  // followed by SEM GELO.
  std::string texto = edtObs1->Text();
  for (const TUnimEdit* obs : {edtObs2, edtObs3})
    if (!obs->Text().empty()) texto += kSeparadorObs + obs->Text();
  return texto;
}

void TfrmProdutos::UnimBitBtn2Click() {
  TUniMainModule& dm = UniMainModule();
  try {
    // Quantity, code and description reach the session module before the check below, so a failed
    // confirmation still leaves them set there.
    dm.iQuantidade = StrToInt(edtQuant->Text());
    dm.iCod_Produto = edtCod->Caption();
    dm.iDescricao_prod = edtProduto->Caption();
    // An empty code or total means no product was picked; the throw lands in the catch below like
    // any failure of writing.
    if (edtCod->Caption().empty() || edtValor->Caption().empty())
      throw std::runtime_error("nenhum produto escolhido");
    dm.iComplemento = Observacoes();

    GravarItemPedido gravar(dm);
    // The calls run in this order: the item number for the table, the row, the write, and then
    // Sucesso once the product tab is back in front.
    gravar.NumeroItem(dm.iCodMesa);
    gravar.InserirLinha({.Mesa = dm.iCodMesa,
                         .Produto = dm.iCod_Produto,
                         .Descricao = dm.iDescricao_prod,
                         .Quantidade = dm.iQuantidade,
                         .Unitario = dm.iUnitario,
                         .Complemento = dm.iComplemento,
                         .CodGrade = dm.iCodGrade,
                         .DescricaoGrade = dm.iDescricao_grade,
                         .Adc2 = " ",
                         .Garcom = dm.iNomeGarcom});
    gravar.Gravar();
    PaginaProdutos->ActivePage(tabProdutos);
    gravar.Sucesso();

    // The inputs are cleared only after success, so the next item starts at quantity 1 with no
    // observations; the search text and the list stay as they were.
    edtObs1->Text("");
    edtObs2->Text("");
    edtObs3->Text("");
    edtCod->Caption("");
    edtProduto->Caption("");
    edtValor->Caption("");
    edtQuant->Text("1");
  } catch (const std::exception&) {
    GravarItemPedido::Falha();
    edtCod->Caption("");
    edtProduto->Caption("");
  }
}

void TfrmProdutos::UnimBitBtn1Click() {
  // Clears the pick, closes this screen and shows the group menu plainly, not modally.
  edtCod->Caption("");
  edtProduto->Caption("");
  Close();
  frmMenuPedidos().Show();
}

#include "screens/unMenuPedidos.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/rtl/quoted_str.h"
#include "screens/unPedidoFechamento.h"
#include "screens/unProdutos.h"
#include "session/MainModule.h"

namespace {

// The number of group buttons; qualifying groups beyond this count get no button.
constexpr int kPosicoes = 13;

// The active products of one group; `cdgrupo` is the value's SQL (a parameter or a literal).
std::string ProdutosDoGrupo(const std::string& cdgrupo) {
  return " select cdmrc,descrmerc,prvenda1,foto from mercad   where status = 'A' and cdgrupo =  " +
         cdgrupo + " order by descrmerc ";
}

// One line, the file replaced: nothing reads it.
void GravarLixo(const std::string& linha) {
  std::ofstream file("lixo.txt", std::ios::binary | std::ios::trunc);
  file << linha << "\r\n";
  if (!file.flush()) throw std::runtime_error("Não foi possível gravar o arquivo \"lixo.txt\"");
}

}  // namespace

TfrmMenuPedidos& frmMenuPedidos() { return SessionForm<TfrmMenuPedidos>(); }

TfrmMenuPedidos::TfrmMenuPedidos(TUniSession& session) : TUnimForm(session) {
  Caption("Menu Pedidos");
  for (int posicao = 1; posicao <= kPosicoes; ++posicao) {
    const std::string name = (posicao <= 10 ? "btGrupo" : "BtGrupo") + std::to_string(posicao);
    auto* grupo = new TUnimButton(this, name);
    // The position is captured for the click, but the group is picked by the caption the button
    // holds when it is tapped.
    grupo->OnClick = [this, grupo, posicao] { btGrupoClick(*grupo, posicao); };
  }
  UnimContainerPanel1 = new TUnimContainerPanel(this, "UnimContainerPanel1");
  UnimContainerPanel1->Align(alBottom);
  UnimContainerPanel1->Columns(3);
  UnimButton1 = NewButton(UnimContainerPanel1, "UnimButton1", "Todos Produtos");
  UnimButton1->OnClick = [this] { btTodosProdutosClick(); };
  btConfirmarPedido = NewButton(UnimContainerPanel1, "btConfirmarPedido", "Finalizar Pedido");
  btConfirmarPedido->OnClick = [this] { btConfirmarPedidoClick(); };
  UnimButton2 = NewButton(UnimContainerPanel1, "UnimButton2", "Fechar");
  UnimButton2->OnClick = [this] { UnimButton2Click(); };
  OnShow = [this] { UnimFormShow(); };
}

// The button is found by a name built from its position, so it depends on the names the
// constructor gave.
TUnimButton* TfrmMenuPedidos::BotaoGrupo(int posicao) const {
  return static_cast<TUnimButton*>(FindComponent("btGrupo" + std::to_string(posicao)));
}

void TfrmMenuPedidos::UnimFormShow() {
  TUniMainModule& dm = UniMainModule();
  dm.qryGrupos->Close();
  dm.qryGrupos->SQL("select * from grupo where exiberestaurante = 1  order by DESCRGRUPO");
  dm.qryGrupos->Open();
  dm.qryGrupos->First();

  int posicao = 1;
  for (; !dm.qryGrupos->Eof(); dm.qryGrupos->Next()) {
    // Once all positions are filled, the walk still runs to the last group and changes nothing.
    // With 15 qualifying groups, 13 get buttons and the last two are passed over.
    if (posicao > kPosicoes) continue;
    // A group that cannot be checked gets no button; the walk goes on.
    try {
      const std::string descricao = dm.qryGrupos->FieldByName("DESCRGRUPO").AsString();
      dm.Query->Close();
      dm.Query->SQL(
          " select first 1 cdmrc from mercad,grupo "
          " where DESCRGRUPO = cast(:descrgrupo as varchar(8191)) "
          "  and grupo.cdgrupo = mercad.cdgrupo and mercad.status = 'A' ");
      dm.Query->ParamByName("descrgrupo").AsString(descricao);
      dm.Query->Open();
      if (!dm.Query->IsEmpty()) {
        BotaoGrupo(posicao)->Caption(descricao);
        // A position an earlier showing hid comes back when it is filled again.
        BotaoGrupo(posicao)->Visible(true);
        // Only a group with an active product takes a position, so the filled positions have no
        // gaps. With groups A (no active product), B and C, B goes to position 1 and C to position
        // 2.
        ++posicao;
      }
      dm.Query->Close();
    } catch (const std::exception&) {
    }
  }
  // Positions left over are hidden. With 5 qualifying groups, positions 6 to 13 are hidden.
  for (; posicao <= kPosicoes; ++posicao) BotaoGrupo(posicao)->Visible(false);

  btConfirmarPedido->Visible(true);
  std::string caption = "Menu Pedidos - Mesa " + dm.iNumeroMesa;
  if (!dm.iNomeCliente.empty()) caption += " (" + dm.iNomeCliente + ")";
  Caption(caption);
}

void TfrmMenuPedidos::btGrupoClick(const TUnimButton& grupo, int posicao) {
  const std::string descricao = grupo.Caption();
  // A button with no caption picks no group.
  if (descricao.empty()) return;
  TUniMainModule& dm = UniMainModule();
  dm.qry->Close();
  // The group is looked up again by its description, the text shown on the button.
  dm.qry->SQL("select cdgrupo from grupo where DESCRGRUPO = cast(:descrgrupo as varchar(8191))");
  dm.qry->ParamByName("descrgrupo").AsString(descricao);
  dm.qry->Open();

  const std::string cdgrupo = dm.qry->FieldByName("cdgrupo").AsString();
  dm.qryProdutos->Close();
  dm.qryProdutos->SQL(ProdutosDoGrupo("cast(:cdgrupo as varchar(8191))"));
  dm.qryProdutos->ParamByName("cdgrupo").AsString(cdgrupo);
  // Only position 1 writes the file. A failed write throws before the products open, so the
  // product screen is not shown.
  if (posicao == 1) GravarLixo(ProdutosDoGrupo(QuotedStr(cdgrupo)));
  dm.qryProdutos->Open();
  frmProdutos().ShowModal();
}

void TfrmMenuPedidos::btTodosProdutosClick() {
  TUniMainModule& dm = UniMainModule();
  dm.qryProdutos->Close();
  dm.qryProdutos->SQL(
      " select cdmrc,descrmerc,prvenda1,foto from mercad   where status = 'A' order by descrmerc ");
  dm.qryProdutos->Open();
  // A group click never sets the search box, so it keeps whatever state it was last given.
  frmProdutos().edtPesquisa->Visible(true);
  frmProdutos().ShowModal();
}

void TfrmMenuPedidos::btConfirmarPedidoClick() {
  TUniMainModule& dm = UniMainModule();
  dm.Query->Close();
  dm.Query->SQL(" select * from mercesperawebtemp where MESA = cast(:mesa as varchar(8191))");
  // Unsent items are matched by the table number iNumeroMesa.
  dm.Query->ParamByName("mesa").AsString(dm.iNumeroMesa);
  dm.Query->Open();
  if (!dm.Query->IsEmpty()) {
    dm.Query->Close();
    frmFecharPedido().ShowModal();
  } else {
    ShowMessage("Pedido sem Itens, ERRO ao Finalizar!");
  }
}

void TfrmMenuPedidos::UnimButton2Click() { Close(); }

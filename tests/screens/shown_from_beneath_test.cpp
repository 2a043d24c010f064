// Screens left open beneath another and shown again: the statement an order
// was started from stays beneath the main menu after "Cancelar Pedido", and
// the next table's statement must come to the top with its own caption and
// rows; the group menu on top, shown modally again, stays as it is.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "screens/unExtrato.h"
#include "tests/screens/extrato_test.h"

namespace {

const char* const kGrid = "frmExtrato.UnimDBGrid1";
using Rows = std::vector<std::vector<std::string>>;

class ShownFromBeneathTest : public ExtratoTest {
 protected:
  ShownFromBeneathTest() {
    AbrirMesa("5", 3, "ABC");
    AbrirMesa("6", 2, "JOÃO DA SILVA");
    Reservado("5", {.item = 1, .cdmrc = "101", .descrmerc = "X-BURGUER"});
    Reservado("6", {.item = 1, .cdmrc = "401", .descrmerc = "REFRIGERANTE LATA", .qtde = 2});
    Reservado("6", {.item = 2, .cdmrc = "601", .descrmerc = "PUDIM DE LEITE", .prvenda = 8});
  }

  // What the statement on top shows of itself.
  struct Picture {
    std::string caption;
    Rows rows;
    std::string total;
    bool operator==(const Picture&) const = default;
    friend void PrintTo(const Picture& p, std::ostream* os) {
      *os << '"' << p.caption << "\", " << ::testing::PrintToString(p.rows) << ", total "
          << p.total;
    }
  };
  static Picture Extrato(const TestBrowser& b) {
    return {b.ScreenCaption(), b.GridRows(kGrid), b.Caption("frmExtrato.lblTotal")};
  }
  // Table 6's statement as a first showing through "Extratos" gives it.
  Picture PrimeiraVez() {
    TestBrowser& fresh = SignedIn();
    PeloTeclado(fresh, "6");
    EXPECT_EQ(fresh.ScreenCaption(), "Extrato Mesa: 6 (JOÃO DA SILVA)");
    EXPECT_EQ(fresh.GridRows(kGrid).size(), 2u);
    return Extrato(fresh);
  }
};

// One more unit of the booked item, then its review.
void RepetirVenda(TestBrowser& b) {
  b.TapRow(kGrid, 0);
  b.Tap("Repetir Venda desse item");
}
// "Nova Venda", one product from the search, then the review.
void NovaVendaComItem(TestBrowser& b) {
  b.Tap("Nova Venda");
  b.Tap("Todos Produtos");
  b.Type("edtPesquisa", "PUDIM");
  b.TapRow("ListGrupos", 0);
  b.Tap("Confirmar");
  b.Tap("Fechar");
  b.Tap("Finalizar Pedido");
}

TEST_F(ShownFromBeneathTest, ExtratosAfterACancelledOrderShowsTheOtherTablesStatementOnTop) {
  const Picture seis = PrimeiraVez();
  struct Case {
    const char* road;
    bool pelaLista;  // the first statement from the open-tables list, else from the keypad
    std::function<void(TestBrowser&)> pedido;
  };
  const Case cases[] = {{"keypad, repeat sale", false, RepetirVenda},
                        {"keypad, new order", false, NovaVendaComItem},
                        {"list, repeat sale", true, RepetirVenda},
                        {"list, new order", true, NovaVendaComItem}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    TestBrowser& b = SignedIn();
    if (c.pelaLista)
      PelaLista(b, "5");
    else
      PeloTeclado(b, "5");
    c.pedido(b);
    ASSERT_EQ(b.TopScreen(), "frmFecharPedido");
    b.Tap("Cancelar Pedido");
    ASSERT_EQ(b.TopScreen(), "MainmForm");
    ASSERT_TRUE(Aberta(b, "frmExtrato")) << "the statement stays beneath";

    PeloTeclado(b, "6");
    EXPECT_EQ(b.TopScreen(), "frmExtrato");
    if (b.TopScreen() != "frmExtrato") continue;
    EXPECT_EQ(b.Screens()[b.Screens().size() - 2], "frmSelMesa") << "the keypad beneath it";
    EXPECT_EQ(Extrato(b), seis);
    WithModule(b, [](TUniMainModule&) { EXPECT_TRUE(frmExtrato().Modal()); });

    // Its row actions act on the table it names.
    b.TapRow(kGrid, 0);
    b.Tap("Repetir Venda desse item");
    EXPECT_EQ(b.ScreenCaption(), "Extrato Mesa: 6 (JOÃO DA SILVA)");
    EXPECT_EQ(Linhas("mercesperawebtemp", "6"), 1);
    EXPECT_EQ(Linhas("mercesperawebtemp", "5"), 0);
    b.Tap("Cancelar Pedido");
    EXPECT_EQ(Linhas("mercesperawebtemp", "6"), 0);

    if (!c.pelaLista) continue;
    // The list, left beneath the main menu, comes to the top as well, and so
    // does the statement it opens.
    b.Tap("Mesas Abertas");
    EXPECT_EQ(b.TopScreen(), "frmMesasAbertas");
    b.TapRow("frmMesasAbertas.UnimDBGrid1", Linha(b, "frmMesasAbertas.UnimDBGrid1", "6"));
    EXPECT_EQ(b.TopScreen(), "frmExtrato");
    EXPECT_EQ(Extrato(b), seis);
  }
}

// The review's "Inserir Item" closes the review and shows the group menu
// modally: the menu beneath it is then on top and comes back as it was, with
// no new fill; with no menu open (a repeat sale's review) it is filled anew.
TEST_F(ShownFromBeneathTest, InserirItemReturnsToTheOpenMenuAsItWas) {
  auto grupoNovo = [this] {
    db.Exec(
        "insert into grupo (cdgrupo, descrgrupo, exiberestaurante) values ('ZZZ', 'ZZZ NOVO', 1)");
    db.Exec(
        "insert into mercad (cdmrc, descrmerc, prvenda1, status, cdgrupo)"
        " values ('PZZZ', 'PRODUTO ZZZ', 1, 'A', 'ZZZ')");
  };
  auto temGrupoNovo = [](const TestBrowser& b) {
    for (int posicao = 1; posicao <= 13; ++posicao) {
      const std::string botao =
          (posicao <= 10 ? "frmMenuPedidos.btGrupo" : "frmMenuPedidos.BtGrupo") +
          std::to_string(posicao);
      if (b.Caption(botao) == "ZZZ NOVO") return true;
    }
    return false;
  };

  TestBrowser& b = SignedIn();
  NoMenu(b, "5");
  NaoEnviado("5", {.item = 2, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"});
  b.Tap("Finalizar Pedido");
  grupoNovo();
  b.Tap("Inserir Item");
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  EXPECT_EQ(b.ScreenCaption(), "Menu Pedidos - Mesa 5 (ABC)");
  EXPECT_FALSE(temGrupoNovo(b)) << "no new fill";

  b.Tap("Fechar");  // the menu
  b.Tap("Fechar");  // the keypad
  PeloTeclado(b, "5");
  RepetirVenda(b);
  b.Tap("Inserir Item");
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  EXPECT_TRUE(temGrupoNovo(b)) << "a first showing fills";
}

}  // namespace

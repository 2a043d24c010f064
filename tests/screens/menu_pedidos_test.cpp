// The product-group menu: the fill at each showing, the group taps, "Todos
// Produtos", "Finalizar Pedido" and "Fechar".
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/screens/screen_test.h"

namespace {

// The demo's groups offered to waiters that have an active product, by description.
const std::vector<std::string> kGruposDemo = {"ADICIONAIS",        "BEBIDAS",   "CERVEJAS E CHOPES",
                                              "COPA D'OURO",       "LANCHES",   "PORÇÕES",
                                              "PRATOS EXECUTIVOS", "SOBREMESAS"};

// Positions 1 to 10 use the control name btGrupo and positions 11 to 13 use BtGrupo, so Botao(13)
// gives "frmMenuPedidos.BtGrupo13".
std::string Botao(int posicao) {
  return "frmMenuPedidos." + std::string(posicao <= 10 ? "btGrupo" : "BtGrupo") +
         std::to_string(posicao);
}

class MenuPedidosTest : public ScreenTest {
 protected:
  // Every test in this fixture starts with table 7 open.
  MenuPedidosTest() { db.Exec("insert into cabespera (mesa) values ('7')"); }

  // Signed in, through "Pedidos" and the keypad, on the group menu of table 7.
  TestBrowser& NoMenu() {
    TestBrowser& b = SignedIn();
    b.Tap("Pedidos");
    // The table number is typed on the keypad one digit at a time.
    for (char digit : std::string("7")) b.Tap(std::string(1, digit));
    b.Tap("Confirmar");
    return b;
  }
  // Adds a group with its exiberestaurante flag and one product coded "P" plus the group code,
  // priced at 1, with the given status.
  void Grupo(const std::string& cdgrupo, const std::string& descricao, int exibe,
             const std::string& status) {
    db.Exec("insert into grupo (cdgrupo, descrgrupo, exiberestaurante) values (:c, :d, :e)",
            {{"c", cdgrupo}, {"d", descricao}, {"e", exibe}});
    db.Exec(
        "insert into mercad (cdmrc, descrmerc, prvenda1, status, cdgrupo) "
        "values (:m, :d, 1, :s, :c)",
        {{"m", "P" + cdgrupo}, {"d", "PRODUTO " + descricao}, {"s", status}, {"c", cdgrupo}});
  }
  // The captions of the visible group buttons, by position.
  static std::vector<std::string> Visiveis(TestBrowser& b) {
    // Scans all 13 positions and keeps the captions of the visible ones, so hidden positions leave
    // no gap in the list.
    std::vector<std::string> captions;
    for (int posicao = 1; posicao <= 13; ++posicao)
      if (b.Visible(Botao(posicao))) captions.push_back(b.Caption(Botao(posicao)));
    return captions;
  }
  static bool Lista(TestBrowser& b, const std::string& descricao) {
    // Searches every cell of the products grid for the description.
    for (const auto& row : b.GridRows("frmProdutos.ListGrupos"))
      for (const std::string& cell : row)
        if (cell == descricao) return true;
    return false;
  }
  std::string Lixo() const {
    // Read in binary mode so the file's "\r\n" ending is kept for the exact comparison.
    std::ifstream file(WorkingFolder() / "lixo.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(MenuPedidosTest, FillsTheFirstPositionsWithGroupsThatHaveActiveProducts) {
  TestBrowser& b = NoMenu();
  // PIZZAS has only an inactive product, INSUMOS is not offered: no gaps where they would be.
  EXPECT_EQ(Visiveis(b), kGruposDemo);
  // The demo fills eight positions; positions 9 to 13 are hidden.
  for (int posicao = 9; posicao <= 13; ++posicao) EXPECT_FALSE(b.Visible(Botao(posicao)));
  EXPECT_TRUE(b.Visible("Finalizar Pedido"));
}

TEST_F(MenuPedidosTest, NoGroupsHidesEveryPositionAndTheRestWorks) {
  db.Exec("update grupo set exiberestaurante = 0");
  TestBrowser& b = NoMenu();
  EXPECT_TRUE(Visiveis(b).empty());
  EXPECT_EQ(b.ScreenCaption(), "Menu Pedidos - Mesa 7");

  b.Tap("Finalizar Pedido");
  // With no items, Finalizar shows an error and the menu stays on top.
  EXPECT_EQ(b.Message(), "Pedido sem Itens, ERRO ao Finalizar!");
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");

  b.Tap("Todos Produtos");
  EXPECT_EQ(b.TopScreen(), "frmProdutos");
  EXPECT_TRUE(b.Visible("frmProdutos.edtPesquisa"));
  EXPECT_TRUE(Lista(b, "X-BURGUER"));
  EXPECT_FALSE(Lista(b, "PIZZA CALABRESA")) << "only active products";
}

TEST_F(MenuPedidosTest, OffersAtMostThirteenGroupsInTheOrderOfTheirDescriptions) {
  // Ten groups, ZONA 01 to ZONA 10, all sort after the demo's groups. With 8 + 10 = 18 candidates
  // and only 13 positions, ZONA 01 to 05 take positions 9 to 13.
  for (int i = 1; i <= 10; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    Grupo("Z" + n, "ZONA " + n, 1, "A");
  }
  TestBrowser& b = NoMenu();
  std::vector<std::string> esperados = kGruposDemo;
  for (const char* z : {"ZONA 01", "ZONA 02", "ZONA 03", "ZONA 04", "ZONA 05"})
    esperados.push_back(z);
  EXPECT_EQ(Visiveis(b), esperados);
  EXPECT_EQ(b.Caption("BtGrupo13"), "ZONA 05");
}

TEST_F(MenuPedidosTest, AGroupTapListsItsActiveProductsAndTheFirstWritesTheStatement) {
  // Sorts first, and its code and description carry a quote.
  Grupo("A'B", "AAA D'AGUA", 1, "A");
  TestBrowser& b = NoMenu();
  ASSERT_EQ(b.Caption("btGrupo1"), "AAA D'AGUA");

  b.Tap("btGrupo1");
  EXPECT_EQ(b.TopScreen(), "frmProdutos");
  EXPECT_TRUE(Lista(b, "PRODUTO AAA D'AGUA"));
  // The statement written for position 1 doubles the quote in the group code.
  EXPECT_EQ(Lixo(),
            " select cdmrc,descrmerc,prvenda1,foto from mercad   where status = 'A' and cdgrupo =  "
            "'A''B' order by descrmerc \r\n");

  b.Tap("Fechar");  // the products screen shows the menu again, which fills itself again
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  // The file is removed so that its absence after the next tap shows that only position 1 writes
  // it.
  std::filesystem::remove(WorkingFolder() / "lixo.txt");
  b.Tap("COPA D'OURO");
  EXPECT_TRUE(Lista(b, "CAIPIRINHA DE LIMÃO"));
  EXPECT_FALSE(Lista(b, "X-BURGUER"));
  EXPECT_FALSE(std::filesystem::exists(WorkingFolder() / "lixo.txt")) << "only the first position";
}

TEST_F(MenuPedidosTest, AStatementFileThatCannotBeWrittenStopsTheFirstGroupsTap) {
  // A directory named lixo.txt makes the file write fail.
  std::filesystem::create_directory(WorkingFolder() / "lixo.txt");
  TestBrowser& b = NoMenu();
  b.Tap("btGrupo1");
  // The failed write shows a message and keeps the menu on top.
  EXPECT_NE(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  b.Tap("btGrupo2");
  EXPECT_EQ(b.TopScreen(), "frmProdutos") << "the other positions write no file";
}

TEST_F(MenuPedidosTest, ARefillShowsAPositionAnEarlierShowingHid) {
  TestBrowser& b = NoMenu();
  ASSERT_FALSE(b.Visible(Botao(9)));
  // The group is added after the first showing, while position 9 is still hidden.
  Grupo("ZZZ", "ZZZ NOVO", 1, "A");
  b.Tap("LANCHES");
  // Closing the products screen shows the menu again, and the refill makes position 9 visible.
  b.Tap("Fechar");
  EXPECT_TRUE(b.Visible(Botao(9)));
  EXPECT_EQ(b.Caption(Botao(9)), "ZZZ NOVO");
}

TEST_F(MenuPedidosTest, TheCaptionNamesTheTableAndAClientWithAName) {
  db.Exec("insert into cabespera (mesa, cdclie, nome) values ('8', 2, :nome)",
          {{"nome", "JOÃO DA SILVA"}});
  // Table 9 has a client code but an empty name, so its caption gets no parentheses.
  db.Exec("insert into cabespera (mesa, cdclie, nome) values ('9', 3, '')");
  TestBrowser& b = NoMenu();
  EXPECT_EQ(b.ScreenCaption(), "Menu Pedidos - Mesa 7");
  for (const auto& [mesa, caption] : std::vector<std::pair<std::string, std::string>>{
           {"8", "Menu Pedidos - Mesa 8 (JOÃO DA SILVA)"}, {"9", "Menu Pedidos - Mesa 9"}}) {
    // Fechar on the menu returns to the table keypad, where the next table is chosen.
    b.Tap("Fechar");
    b.Tap(mesa);
    b.Tap("Confirmar");
    EXPECT_EQ(b.ScreenCaption(), caption);
  }
}

TEST_F(MenuPedidosTest, FinalizarOpensTheReviewAndFecharKeepsTheItems) {
  TestBrowser& b = NoMenu();
  // The item is inserted after the menu is shown, so Finalizar does not report an order without
  // items.
  db.Exec(
      "insert into mercesperawebtemp (mesa, item, cdmrc, descricao, qtde) "
      "values ('7', 1, '101', 'X-BURGUER', 1)");
  b.Tap("Finalizar Pedido");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");

  b.TapClose();
  // Leaving the review and then the menu returns to the keypad, and the pending item stays in
  // mercesperawebtemp.
  b.Tap("Fechar");
  EXPECT_EQ(b.TopScreen(), "frmSelMesa");
  EXPECT_EQ(db.Count("mercesperawebtemp", "where mesa = '7'"), 1);
}

}  // namespace

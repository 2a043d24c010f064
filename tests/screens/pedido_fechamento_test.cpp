// The order review: its caption and list, "Cancelar Item", "Inserir Item" and
// "Cancelar Pedido".
#include <functional>
#include <string>
#include <vector>

#include "tests/screens/pedido_test.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs the order-review screen over table 5, whose unsent rows are written straight into the
// database before "Finalizar Pedido" reads them.
class RevisaoTest : public PedidoTest {
 protected:
  // The group menu of table 5 with unsent items 3, 1 and 2 entered in that order
  // and one of table 6 numbered 1; then "Finalizar Pedido".
  TestBrowser& NaRevisao() {
    TestBrowser& b = NoMenuDaMesa("5");
    NaoEnviado("5", {.item = 3, .cdmrc = "401", .descricao = "REFRIGERANTE LATA", .qtde = 2});
    NaoEnviado("5", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
    NaoEnviado("5", {.item = 2, .cdmrc = "801", .descricao = "ADIC BACON"});
    // Table 6 has its own item 1, to show that the review and its cancels keep to table 5 even
    // where item numbers match.
    NaoEnviado("6", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
    b.Tap("Finalizar Pedido");
    EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
    return b;
  }
};

TEST_F(RevisaoTest, ListsTheTablesUnsentRowsInTheOrderEntered) {
  TestBrowser& b = NaRevisao();
  EXPECT_EQ(b.ScreenCaption(), "Extrato Mesa: 5");
  // Rows come in item-number order (1, 2, 3) although they were inserted as 3, 1, 2. Table 6's row
  // is absent, and a quantity of 2 shows as "2" with no decimals.
  EXPECT_EQ(b.GridRows("UnimDBGrid1"), (Rows{{"101", "X-BURGUER", "1"},
                                             {"801", "ADIC BACON", "1"},
                                             {"401", "REFRIGERANTE LATA", "2"}}));
  const nlohmann::json grid = b.Control("UnimDBGrid1");
  std::vector<std::string> titles;
  for (const auto& column : grid["columns"]) titles.push_back(column["title"]);
  EXPECT_EQ(titles, (std::vector<std::string>{"Cód.", "Produto", "Qtde"}));
  EXPECT_EQ(grid["columns"][2]["titleAlign"], "center");
  for (const char* caption :
       {"Cancelar Item", "Inserir Item", "Cancelar Pedido", "Confirmar Pedido"})
    EXPECT_TRUE(b.Visible(caption)) << caption;
}

TEST_F(RevisaoTest, TheCaptionNamesTheChosenClient) {
  // The head row names client 2, so the caption adds the name in parentheses. Without a name it is
  // just "Extrato Mesa: 5".
  AbrirMesa("7", 2, "JOÃO DA SILVA");
  TestBrowser& b = SignedIn();
  NoMenu(b, "7");
  NaoEnviado("7", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
  b.Tap("Finalizar Pedido");
  EXPECT_EQ(b.ScreenCaption(), "Extrato Mesa: 7 (JOÃO DA SILVA)");
}

TEST_F(RevisaoTest, CancelarItemRemovesOnlyTheSelectedItemOfThisTable) {
  TestBrowser& b = NaRevisao();
  // Row 1 is ADIC BACON, item 2. After the cancel the selection falls back to row 0, so the second
  // cancel removes X-BURGUER with no new tap.
  b.TapRow("UnimDBGrid1", 1);
  b.Tap("Cancelar Item");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.GridRows("UnimDBGrid1"),
            (Rows{{"101", "X-BURGUER", "1"}, {"401", "REFRIGERANTE LATA", "2"}}));
  EXPECT_EQ(b.CurrentRow("UnimDBGrid1"), 0);
  b.Tap("Cancelar Item");
  EXPECT_EQ(b.GridRows("UnimDBGrid1"), (Rows{{"401", "REFRIGERANTE LATA", "2"}}));
  EXPECT_EQ(Linhas("mercesperawebtemp", "6"), 1) << "the other table's item 1 stays";
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
}

// The listed item was thrown away by another waiter's new order and that
// waiter's own item took its number: cancelling the listed one leaves it.
TEST_F(RevisaoTest, CancelarItemLeavesAnotherWaitersItemThatTookTheNumber) {
  TestBrowser& b = NaRevisao();
  // Every unsent row of table 5 is swapped for a new item 1 (cdmrc 201), while the grid still
  // lists the old rows.
  db.Exec("delete from mercesperawebtemp where mesa = '5'");
  NaoEnviado("5", {.item = 1, .cdmrc = "201", .descricao = "BATATA FRITA"});
  b.TapRow("UnimDBGrid1", 0);  // X-BURGUER, item 1
  b.Tap("Cancelar Item");
  EXPECT_EQ(b.Message(), "");
  // The cancel of the listed item 1 leaves the row with cdmrc 201, though it shares table and
  // number. The reload then lists only that row.
  EXPECT_EQ(Coluna("mercesperawebtemp", "cdmrc", 1), "201");
  EXPECT_EQ(b.GridRows("UnimDBGrid1"), (Rows{{"201", "BATATA FRITA", "1"}}));
}

// A tap on the list as it was shown, answered after "Cancelar Item" reloaded it:
// the item tapped is found by its table and number, never by what it shows.
TEST_F(RevisaoTest, ATapOnTheListBeforeItsReloadNamesTheItemNotItsLooks) {
  // Each case taps one row, cancels a different one, then sends a click on the first tapped row
  // carrying the rendering first shown. The click is judged against that old list, not the
  // reloaded one.
  const struct {
    const char* road;
    std::vector<Item> items;          // unsent items of table 5, in the order entered
    std::function<void()> meanwhile;  // another waiter's change, before the reload
    int tapped;                       // the row tapped on the list as first shown
    int taken;                        // the item the tap takes; 0: none
  } cases[] = {
      {"the item tapped gone, one that looks the same entered",
       {{.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"},
        {.item = 3, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"}},
       [&] {
         // Item 1 is deleted and a look-alike X-BURGUER is entered as item 4, so only item 4 is
         // left after the cancel of item 3.
         db.Exec("delete from mercesperawebtemp where mesa = '5' and item = 1");
         NaoEnviado("5", {.item = 4, .cdmrc = "101", .descricao = "X-BURGUER"});
       },
       1,
       0},
      {"the item tapped still listed beside its twin",
       {{.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"},
        {.item = 2, .cdmrc = "101", .descricao = "X-BURGUER"},
        {.item = 3, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"}},
       [] {},
       2,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    // Head rows are cleared so that each case's NoMenuDaMesa writes table 5's only head row.
    db.Exec("delete from cabespera");
    TestBrowser& b = NoMenuDaMesa("5");
    for (const Item& item : c.items) NaoEnviado("5", item);
    b.Tap("Finalizar Pedido");
    const nlohmann::json shown = b.Control("UnimDBGrid1");
    // The last row is REFRIGERANTE LATA, item 3 in both cases, so this cancel removes item 3.
    b.TapRow("UnimDBGrid1", static_cast<int>(c.items.size()) - 1);  // REFRIGERANTE LATA
    c.meanwhile();
    b.Tap("Cancelar Item");
    const Rows listed = b.GridRows("UnimDBGrid1");
    const HttpResponse r =
        b.SendEvent({{"form", b.ScreenId("frmFecharPedido")},
                     {"control", "UnimDBGrid1"},
                     {"event", "click"},
                     {"args", {{"row", c.tapped}, {"rendering", shown["rendering"]}}}});
    ASSERT_EQ(r.status, 200);
    // The stale click never reloads or changes the list.
    EXPECT_EQ(b.GridRows("UnimDBGrid1"), listed);
    if (!c.taken) {
      EXPECT_EQ(b.Messages(), std::vector<std::string>{"Registro não está mais na lista!"});
      EXPECT_EQ(Linhas("mercesperawebtemp"), 1);
      EXPECT_EQ(Coluna("mercesperawebtemp", "cdmrc", 4), "101") << "the look-alike is untouched";
      continue;
    }
    EXPECT_EQ(b.Message(), "");
    // In the second case the click took item 2, the twin of item 1. This cancel removes only item
    // 2, so of three rows just item 1 remains, which is items.size() - 2.
    b.Tap("Cancelar Item");
    EXPECT_EQ(db.Count("mercesperawebtemp", "where mesa = '5' and item = :item",
                       {{"item", int64_t{c.taken}}}),
              0);
    EXPECT_EQ(Linhas("mercesperawebtemp"), static_cast<int>(c.items.size()) - 2);
  }
}

TEST_F(RevisaoTest, CancelarItemOnAnEmptyListRefuses) {
  TestBrowser& b = NoMenuDaMesa("5");
  NaoEnviado("5", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
  b.Tap("Finalizar Pedido");
  // The list starts with its first row selected, so this cancel removes the only item without a
  // tap.
  b.Tap("Cancelar Item");
  EXPECT_EQ(b.GridRows("UnimDBGrid1"), Rows{});
  EXPECT_EQ(b.Message(), "");
  b.Tap("Cancelar Item");
  // With the list empty, nothing is selected and the cancel is refused with a message.
  EXPECT_EQ(b.Message(), "Nenhum item selecionado. ERRO!");
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
}

TEST_F(RevisaoTest, CancelarItemRefusesANegativeItemNumber) {
  TestBrowser& b = NoMenuDaMesa("5");
  // An item numbered -1 counts as no selection, so its row is kept.
  NaoEnviado("5", {.item = -1, .cdmrc = "101", .descricao = "X-BURGUER"});
  b.Tap("Finalizar Pedido");
  b.Tap("Cancelar Item");
  EXPECT_EQ(b.Message(), "Nenhum item selecionado. ERRO!");
  EXPECT_EQ(Linhas("mercesperawebtemp"), 1);
}

TEST_F(RevisaoTest, InserirItemGoesBackToTheMenuAndTheListGrows) {
  TestBrowser& b = NaRevisao();
  b.Tap("Inserir Item");
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  EXPECT_EQ(b.Screens().back(), "frmMenuPedidos");
  b.Tap("Todos Produtos");
  b.Type("edtPesquisa", "PUDIM");
  b.TapRow("ListGrupos", 0);
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  b.Tap("Fechar");
  b.Tap("Finalizar Pedido");
  // The product entered through the menu is written as the next number, item 4, and so is listed
  // last.
  EXPECT_EQ(b.GridRows("UnimDBGrid1"), (Rows{{"101", "X-BURGUER", "1"},
                                             {"801", "ADIC BACON", "1"},
                                             {"401", "REFRIGERANTE LATA", "2"},
                                             {"601", "PUDIM DE LEITE", "1"}}));
}

TEST_F(RevisaoTest, CancelarPedidoRemovesTheOrderAndClosesThreeScreens) {
  TestBrowser& b = NaRevisao();
  // A booked row, in mercespera rather than the unsent table, should outlive the cancel.
  db.Exec(
      "insert into mercespera (mesa, item, cdmrc, qtde, prvenda, desconto) values ('5', 9, '101', "
      "1, 5, 0)");
  b.Tap("Cancelar Pedido");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  ExpectOrderScreensClosed(b);
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
  // Only table 5's unsent rows go. Table 6's row, the booked row and the head row with its waiter
  // "001" stay.
  EXPECT_EQ(Linhas("mercesperawebtemp", "6"), 1);
  EXPECT_EQ(Linhas("mercespera"), 1) << "booked items stay";
  EXPECT_EQ(Cabespera("vendedor"), "001");
}

TEST_F(RevisaoTest, CancelarPedidoOnAnEmptyListStillClosesTheScreens) {
  TestBrowser& b = NoMenuDaMesa("5");
  NaoEnviado("5", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
  b.Tap("Finalizar Pedido");
  b.Tap("Cancelar Item");
  b.Tap("Cancelar Pedido");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  // The head row of table 5 is still there after the cancel.
  EXPECT_EQ(db.Count("cabespera"), 1);
}

}  // namespace

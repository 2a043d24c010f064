// The table keypad: the head-row lookup, the table and client it takes, and
// the two paths after it.
#include <string>

#include "tests/screens/screen_test.h"

namespace {

// Both lines of the box shown when a lookup finds no open table. The tests compare the message
// text whole.
const char* const kNaoAberta = "Mesa não foi aberta\r\nERRO - Erro ao Abrir Mesa";

// The fixture writes head rows and unsent items straight into the test database. It then drives
// the table keypad through a signed-in browser.
class SelMesaTest : public ScreenTest {
 protected:
  // Taps one button per character, so "07" taps "0" and then "7". Each digit is found by name or
  // caption on the top screen.
  static void Keypad(TestBrowser& b, const std::string& number) {
    for (char digit : number) b.Tap(std::string(1, digit));
  }
  // From the main menu: the menu's button, the number, "Confirmar".
  static void Confirmar(TestBrowser& b, const std::string& menu, const std::string& mesa) {
    b.Tap(menu);
    Keypad(b, mesa);
    b.Tap("Confirmar");
  }
  // Inserts only mesa, cdclie and nome into cabespera. The defaults stand for a head row without a
  // client, as tables 7 and 8 have in the first test.
  void AbrirNoBanco(const std::string& mesa, FieldValue cdclie = {}, FieldValue nome = {}) {
    db.Exec("insert into cabespera (mesa, cdclie, nome) values (:mesa, :cdclie, :nome)",
            {{"mesa", mesa}, {"cdclie", cdclie}, {"nome", nome}});
  }
  // Every unsent item is the same product, and only mesa and item vary. That lets one table's
  // items be counted apart from another's.
  void ItemNaoEnviado(const std::string& mesa, int item) {
    db.Exec(
        "insert into mercesperawebtemp (mesa, item, cdmrc, descricao) values (:mesa, :item, "
        "'101', 'X-BURGUER')",
        {{"mesa", mesa}, {"item", item}});
  }
  // Counts one table's unsent items, so a test can see that clearing one table left another's
  // rows.
  int ItensNaoEnviados(const std::string& mesa) {
    return db.Count("mercesperawebtemp", "where mesa = :mesa", {{"mesa", mesa}});
  }
};

TEST_F(SelMesaTest, FindsOnlyATableOpenedWithExactlyThatNumber) {
  AbrirNoBanco("7");
  TestBrowser& b = SignedIn();
  b.Tap("Pedidos");
  EXPECT_EQ(b.ScreenCaption(), "Selecionar Mesa");
  EXPECT_EQ(b.Caption("UnimBitBtn1"), "Fechar");

  // The empty display is looked up rather than skipped, and it fails like a table that was never
  // opened.
  b.Tap("Confirmar");  // the empty display is looked up as it is
  EXPECT_EQ(b.Message(), kNaoAberta);
  // "07" is not "7": the number is matched exactly, leading zero included.
  Keypad(b, "07");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), kNaoAberta);
  EXPECT_EQ(b.TopScreen(), "frmSelMesa");
  EXPECT_EQ(b.Caption("edtMesa"), "07") << "the number stays";

  // "C" empties the display first. Without it, "7" would be added after the "07" left from the
  // failed lookup.
  b.Tap("C");
  Keypad(b, "7");
  b.Tap("edtMesa");  // a tap on the display confirms too
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  EXPECT_EQ(b.ScreenCaption(), "Menu Pedidos - Mesa 7");

  b.Tap("Fechar");  // the group menu: the keypad is in view again, emptied
  EXPECT_EQ(b.TopScreen(), "frmSelMesa");
  EXPECT_EQ(b.Caption("edtMesa"), "");
  b.Tap("Fechar");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
}

TEST_F(SelMesaTest, StartingAnOrderDeletesOnlyThatTablesUnsentItems) {
  AbrirNoBanco("7");
  AbrirNoBanco("8");
  ItemNaoEnviado("7", 1);
  ItemNaoEnviado("7", 2);
  ItemNaoEnviado("8", 1);
  TestBrowser& b = SignedIn();
  Confirmar(b, "Pedidos", "7");
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  EXPECT_EQ(ItensNaoEnviados("7"), 0);
  // Table 8's single item survives, so the delete reached table 7's rows only.
  EXPECT_EQ(ItensNaoEnviados("8"), 1);
}

TEST_F(SelMesaTest, TheHeadRowsClientReplacesTheChosenOne) {
  AbrirNoBanco("7", 2, "JOÃO DA SILVA");
  AbrirNoBanco("8");
  TestBrowser& b = SignedIn();
  Confirmar(b, "Pedidos", "7");
  EXPECT_EQ(b.ScreenCaption(), "Menu Pedidos - Mesa 7 (JOÃO DA SILVA)");
  b.Tap("Fechar");
  Keypad(b, "8");
  b.Tap("Confirmar");
  // After table 7 set the client, table 8's head row without one must clear it instead of keeping
  // the previous name.
  EXPECT_EQ(b.ScreenCaption(), "Menu Pedidos - Mesa 8") << "a head row without a client clears it";
  b.Tap("Fechar");
  b.Tap("Fechar");

  // The table opened now goes to the walk-in client: no client is chosen.
  Confirmar(b, "Abrir Mesas", "9");
  // No client has been chosen here, and the value read back is the one the test expects for a
  // walk-in client.
  EXPECT_EQ(db.Scalar("select cdclie from cabespera where mesa = '9'"), "1");
}

TEST_F(SelMesaTest, AFailingDeleteIsReportedWithTheTableAndClientAlreadyTaken) {
  AbrirNoBanco("7", 2, "JOÃO DA SILVA");
  ItemNaoEnviado("7", 1);
  // The trigger raises the exception before any delete on mercesperawebtemp. Starting the order
  // therefore fails after the head row's table and client were already read.
  db.Exec("create exception e_sem_apagar 'apagar proibido'");
  db.Exec(
      "create trigger t_sem_apagar for mercesperawebtemp before delete as "
      "begin exception e_sem_apagar; end");
  TestBrowser& b = SignedIn();
  Confirmar(b, "Pedidos", "7");
  EXPECT_EQ(b.Message(), "ERRO - Operação Inválida!");
  EXPECT_EQ(b.TopScreen(), "frmSelMesa");
  // The failed delete left the item in place, and the keypad stayed on top.
  EXPECT_EQ(ItensNaoEnviados("7"), 1);

  b.Tap("Fechar");
  Confirmar(b, "Abrir Mesas", "8");
  EXPECT_EQ(b.Message(), "Mesa Aberta com Sucesso!");
  // The name in table 8's new head row comes from table 7's head row, read before the delete
  // failed.
  EXPECT_EQ(db.Scalar("select nome from cabespera where mesa = '8'"), "JOÃO DA SILVA");
}

TEST_F(SelMesaTest, TheStatementPathKeepsTheKeypadWithItsNumber) {
  AbrirNoBanco("7");
  ItemNaoEnviado("7", 1);
  TestBrowser& b = SignedIn();
  Confirmar(b, "Extratos", "7");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "frmExtrato");
  EXPECT_EQ(b.Caption("frmSelMesa.edtMesa"), "7");
  // Table 7's item is still there: the statement path does not clear unsent items.
  EXPECT_EQ(ItensNaoEnviados("7"), 1) << "only an order starts empty";

  b.TapClose();  // the statement's title bar: the keypad is in view with its number
  EXPECT_EQ(b.Caption("edtMesa"), "7");
  b.Tap("C");
  Keypad(b, "8");
  b.Tap("Confirmar");
  // Table 8 has no head row, so the keypad left beneath the statement answers as it does for any
  // unopened table.
  EXPECT_EQ(b.Message(), kNaoAberta);
}

}  // namespace

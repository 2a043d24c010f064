#pragma once
// The fixture of the order tests: an open table, the road from the main menu
// to its group menu, and unsent rows written straight into the database.
#include <cstdint>
#include <string>

#include "tests/screens/screen_test.h"

class PedidoTest : public ScreenTest {
 protected:
  // The table's head row, as opening a table writes it.
  void AbrirMesa(const std::string& mesa, int cdclie = 0, const std::string& nome = "") {
    db.Exec(
        "insert into cabespera (mesa, vendedor, terminal, cdclie, nome, totalvenda)"
        " values (:mesa, '001', 'WEB', :cdclie, :nome, 0)",
        {{"mesa", mesa}, {"cdclie", int64_t{cdclie}}, {"nome", nome}});
  }
  // From the main menu through the table keypad to the table's group menu.
  static void NoMenu(TestBrowser& b, const std::string& mesa) {
    b.Tap("Pedidos");
    for (char digit : mesa) b.Tap(std::string(1, digit));
    b.Tap("Confirmar");
  }
  // From the main menu through "Extratos" and the table keypad.
  static void PeloTeclado(TestBrowser& b, const std::string& mesa) {
    b.Tap("Extratos");
    for (char digit : mesa) b.Tap(std::string(1, digit));
    b.Tap("Confirmar");
  }
  // The order's screens (review, group menu, table keypad) are gone.
  static void ExpectOrderScreensClosed(const TestBrowser& b) {
    for (const std::string& screen : b.Screens())
      for (const char* closed : {"frmFecharPedido", "frmMenuPedidos", "frmSelMesa"})
        EXPECT_NE(screen, closed);
  }
  // A signed-in waiter on the group menu of a newly opened table.
  TestBrowser& NoMenuDaMesa(const std::string& mesa = "5") {
    AbrirMesa(mesa);
    TestBrowser& b = SignedIn();
    NoMenu(b, mesa);
    return b;
  }

  struct Item {
    int item;
    std::string cdmrc;
    std::string descricao;
    double qtde = 1;
    double unitario = 10;
    double desconto = 0;
    std::string complemento = "";
    std::string impressora = "COZINHA";
  };
  // An unsent row as item entry writes it.
  void NaoEnviado(const std::string& mesa, const Item& i) {
    db.Exec(
        "insert into mercesperawebtemp (mesa, item, cdmrc, descricao, qtde, unitario, desconto,"
        " complemento, data, hora, imprimir, impresso, impressora, garcom, adc2)"
        " values (:mesa, :item, :cdmrc, :descricao, :qtde, :unitario, :desconto, :complemento,"
        " '2001-02-03', '04:05:06', 1, 0, :impressora, 'ANA', ' ')",
        {{"mesa", mesa},
         {"item", int64_t{i.item}},
         {"cdmrc", i.cdmrc},
         {"descricao", i.descricao},
         {"qtde", i.qtde},
         {"unitario", i.unitario},
         {"desconto", i.desconto},
         {"complemento", i.complemento},
         {"impressora", i.impressora}});
  }

  // A column of one row of a table's item tables ("mercespera", "mercesperaweb", ...).
  std::string Coluna(const std::string& table, const std::string& column, int item,
                     const std::string& mesa = "5") {
    return db.Scalar("select " + column + " from " + table + " where mesa = :mesa and item = :item",
                     {{"mesa", mesa}, {"item", int64_t{item}}});
  }
  int Linhas(const std::string& table, const std::string& mesa = "5") {
    return db.Count(table, "where mesa = :mesa", {{"mesa", mesa}});
  }
  std::string Cabespera(const std::string& column, const std::string& mesa = "5") {
    return db.Scalar("select " + column + " from cabespera where mesa = :mesa", {{"mesa", mesa}});
  }
};

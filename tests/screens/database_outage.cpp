// An order survives a database server that goes away: the session attaches
// over TCP/IP to a private loopback server that each test kills (as a crash
// would) and starts again, and the waiter confirms the same order again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "tests/screens/pedido_test.h"
#include "tests/screens/server_database.h"

namespace {

class DatabaseOutageTest : public PedidoTest {
 protected:
  void SetUp() override {
    db.Connection().Close();  // the server owns the demo file from now on
    TFDConnection::DetachIdle(db.Path());
    server_ = db.Path() + ".server";
    Server("start");
    std::ifstream(server_ + "/port") >> port_;
    WriteSettings("[Web]\r\nDatabase=" + db.Path() + "\r\nServidor=127.0.0.1\r\nPorta=" + port_ +
                  "\r\nProtocolo=TCPIP\r\n");
    direct_.Serve(db.Path(), port_);
  }
  void TearDown() override {
    direct_.Close();
    Server("stop");
  }

  void Server(const std::string& action) {
    const std::string command = "sh " TRAMONDA_LOOPBACK_SCRIPT " " + action + " " + server_;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The database is gone for this test's sessions until Resume.
  void Kill() {
    direct_.Close();
    Server("halt");
  }
  void Resume() { Server("resume"); }

  void Exec(const std::string& sql) { direct_.Exec(sql); }
  int Rows(const std::string& table) { return direct_.Rows(table); }
  // The table's booked items as "item:product" in item order.
  std::string Booked() {
    TFDQuery q(direct_.Connection(), "booked");
    q.SQL("select item, cdmrc from mercespera where mesa = '5' order by item");
    q.Open();
    std::string rows;
    for (q.First(); !q.Eof(); q.Next())
      rows += q.FieldByName("ITEM").AsString() + ":" + q.FieldByName("CDMRC").AsString() + " ";
    return rows;
  }

  // A signed-in waiter on the review of table 5 with three unsent items.
  TestBrowser& NaRevisao() {
    direct_.MesaAberta();
    TestBrowser& b = SignedIn();
    NoMenu(b, "5");
    Exec(
        "insert into mercesperawebtemp (mesa, item, cdmrc, descricao, qtde, unitario, desconto,"
        " imprimir, impresso, impressora, garcom)"
        " select '5', item, cdmrc, descricao, 1, 10, 0, 1, 0, 'COZINHA', 'ANA' from ("
        " select 1 as item, '101' as cdmrc, 'PRODUTO' as descricao from rdb$database union all"
        " select 2, '801', 'ADIC BACON' from rdb$database union all"
        " select 3, '401', 'PRODUTO' from rdb$database)");
    b.Tap("Finalizar Pedido");
    EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 3u);
    return b;
  }

  // Taps "Confirmar Pedido" until the order goes, as a waiter would; never the
  // main menu without the order, and a refused confirmation books nothing.
  void ConfirmUntilBooked(TestBrowser& b) {
    for (int tap = 0; tap < 3 && b.TopScreen() == "frmFecharPedido"; ++tap) {
      b.Tap("Confirmar Pedido");
      if (b.TopScreen() == "MainmForm") break;
      EXPECT_EQ(Rows("mercespera"), 0) << "a refused confirmation books nothing";
      EXPECT_EQ(Rows("mercesperawebtemp"), 3);
    }
    ExpectBookedOnce(b);
  }

  // Every item of the review booked once, queued once, and no longer unsent.
  void ExpectBookedOnce(TestBrowser& b) {
    EXPECT_EQ(b.TopScreen(), "MainmForm");
    EXPECT_EQ(Booked(), "1:101 2:101 3:401 ");
    EXPECT_EQ(Rows("mercesperaweb"), 3);
    EXPECT_EQ(Rows("mercesperawebtemp"), 0);
  }

  std::string server_, port_;
  ServerDatabase direct_;
};

TEST_F(DatabaseOutageTest, AConfirmationDuringTheOutageLosesNothingAndTheNextBooksEveryItemOnce) {
  TestBrowser& b = NaRevisao();
  Kill();
  b.Tap("Confirmar Pedido");
  EXPECT_NE(b.Message(), "") << "the failure is shown";
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 3u) << "the review still shows the order";

  Resume();
  EXPECT_EQ(Rows("mercesperawebtemp"), 3) << "the unsent rows are intact";
  EXPECT_EQ(Rows("mercespera"), 0);
  ConfirmUntilBooked(b);
}

TEST_F(DatabaseOutageTest, AnOutageBetweenShowingTheReviewAndConfirmingLosesNothing) {
  TestBrowser& b = NaRevisao();
  Kill();
  Resume();
  ConfirmUntilBooked(b);
}

// Starting an order removes the table's unsent rows (a write only when there
// are some); the keypad refreshed the connection just before the server went.
TEST_F(DatabaseOutageTest, StartingAnOrderDuringTheOutageRemovesNothingAndTheNextStartDoes) {
  direct_.MesaAberta();
  Exec(
      "insert into mercesperawebtemp (mesa, item, cdmrc, descricao, qtde, unitario, desconto,"
      " imprimir, impresso, impressora, garcom)"
      " values ('5', 1, '101', 'X-BURGUER', 1, 18.9, 0, 1, 0, 'COZINHA', 'ANA')");
  TestBrowser& b = SignedIn();
  b.Tap("Pedidos");
  b.Tap("5");

  Kill();
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "ERRO - Operação Inválida!");
  EXPECT_EQ(b.TopScreen(), "frmSelMesa");
  Resume();
  EXPECT_EQ(Rows("mercesperawebtemp"), 1) << "nothing removed during the outage";

  for (int tap = 0; tap < 3 && b.TopScreen() == "frmSelMesa"; ++tap) {
    if (b.Caption("edtMesa").empty()) b.Tap("5");
    b.Tap("Confirmar");
  }
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  EXPECT_EQ(Rows("mercesperawebtemp"), 0);
}

TEST_F(DatabaseOutageTest, AnItemEnteredDuringTheOutageIsNotSavedAndTheNextTapSavesItOnce) {
  direct_.MesaAberta();
  TestBrowser& b = SignedIn();
  NoMenu(b, "5");
  b.Tap("Todos Produtos");
  const auto rows = b.GridRows("ListGrupos");
  ASSERT_FALSE(rows.empty());
  const std::string produto = rows[0][0];

  Kill();
  b.TapRow("ListGrupos", 0);
  b.Tap("Confirmar");
  EXPECT_NE(b.Message(), "Produto gravado com Sucesso!");
  Resume();
  EXPECT_EQ(Rows("mercesperawebtemp"), 0) << "a failure saves nothing";

  // The waiter chooses the product again, as the screen asks, until it is saved.
  for (int tap = 0; tap < 3 && Rows("mercesperawebtemp") == 0; ++tap) {
    b.TapRow("ListGrupos", 0);
    b.Tap("Confirmar");
  }
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  EXPECT_EQ(Rows("mercesperawebtemp"), 1);
  TFDQuery q(direct_.Connection(), "item");
  q.SQL("select item, cdmrc from mercesperawebtemp where mesa = '5'");
  q.Open();
  EXPECT_EQ(q.FieldByName("ITEM").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("CDMRC").AsString(), produto);
}

TEST_F(DatabaseOutageTest, ARepeatSaleDuringTheOutageWritesNothing) {
  direct_.MesaAberta();
  direct_.ItemLancado();
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  ASSERT_EQ(b.TopScreen(), "frmExtrato");

  Kill();
  b.Tap("Repetir Venda desse item");
  EXPECT_EQ(b.Message(), "ERRO - Registro não Gravado!");
  Resume();
  EXPECT_EQ(Rows("mercesperawebtemp"), 0);
  EXPECT_EQ(Rows("mercespera"), 1) << "the booked item is untouched";
}

// The server crashed and came back while the waiter looked at the screen: the
// session's attachment is dead, and the waiter's next tap is served on a new
// one, at once.
TEST_F(DatabaseOutageTest, AfterTheServerCameBackTheFirstTapIsServed) {
  direct_.MesaAberta();
  TestBrowser& b = SignedIn();
  NoMenu(b, "5");
  b.Tap("Todos Produtos");
  b.TapRow("ListGrupos", 0);

  const auto crash = [&] {
    Kill();
    Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the next tap, a moment later
  };
  crash();
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  EXPECT_EQ(Rows("mercesperawebtemp"), 1);

  b.Tap("Fechar");
  b.Tap("Finalizar Pedido");
  ASSERT_EQ(b.TopScreen(), "frmFecharPedido");
  crash();
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(Rows("mercespera"), 1);
  EXPECT_EQ(Rows("mercesperaweb"), 1);
  EXPECT_EQ(Rows("mercesperawebtemp"), 0);
}

}  // namespace

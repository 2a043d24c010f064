// A database that fails in the middle of a tap, after its handler ran, while
// the answer reads a list's rows: the tap is served once (its resend, after
// the answer was lost, runs nothing again), the waiter sees the error, and no
// screen acts on a list it could not read or says done what was not done.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/screens/pedido_test.h"

namespace {

class FailedReadsTest : public PedidoTest {
 protected:
  // Reading the table's rows fails while its flag row exists: a computed
  // column divides by zero. Statements that read every column meet the new
  // column FALHA; one that names its columns meets `column` (of that type, one
  // the screens only read), made computed the same way. Before any session starts.
  void Faulty(const std::string& table, const std::string& column = "",
              const std::string& type = "") {
    db.Exec("recreate table falhas (tabela varchar(31))");
    const std::string divisor =
        "(1 - (select count(*) from falhas where tabela = '" + table + "'))";
    if (column.empty()) {
      db.Exec("alter table " + table + " add falha computed by (1 / " + divisor + ")");
      return;
    }
    db.Exec("alter table " + table + " alter column " + column + " to " + column + "_lido");
    db.Exec("alter table " + table + " add " + column + " computed by (cast(iif(1 / " + divisor +
            " = 1, " + column + "_lido, null) as " + type + "))");
  }
  void Fault(const std::string& table, bool on) {
    if (on)
      db.Exec("insert into falhas (tabela) values (:tabela)", {{"tabela", table}});
    else
      db.Exec("delete from falhas where tabela = :tabela", {{"tabela", table}});
  }
  static void ExpectTheFailureShown(const TestBrowser& b) {
    const std::vector<std::string> shown = b.Messages();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& m) {
      return m.find("divide by zero") != std::string::npos;
    })) << testing::PrintToString(shown);
  }

  // A signed-in waiter on the review of table 5 with three unsent items.
  TestBrowser& NaRevisao() {
    TestBrowser& b = NoMenuDaMesa("5");
    NaoEnviado("5", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
    NaoEnviado("5", {.item = 2, .cdmrc = "801", .descricao = "ADIC BACON"});
    NaoEnviado("5", {.item = 3, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"});
    b.Tap("Finalizar Pedido");
    EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 3u);
    return b;
  }
};

// The road of the fault: one item cancelled, its answer lost while the list
// fails, the resend; a confirmation while the fault lasts, then one after it.
TEST_F(FailedReadsTest, ACancelledItemsResendRunsNothingAndTheConfirmationBooksTheRest) {
  Faulty("mercesperawebtemp");
  TestBrowser& b = NaRevisao();
  Fault("mercesperawebtemp", true);
  b.LoseNextAnswer();
  b.Tap("Cancelar Item");
  EXPECT_EQ(Linhas("mercesperawebtemp"), 2);
  ASSERT_EQ(b.ResendLast().status, 200);
  EXPECT_EQ(b.Messages().size(), 1u) << "the handler did not run again";
  ExpectTheFailureShown(b);
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  EXPECT_TRUE(b.GridRows("UnimDBGrid1").empty()) << "no rows it could not read";
  EXPECT_EQ(Linhas("mercesperawebtemp"), 2);

  b.Tap("Confirmar Pedido");  // the list is read again, and fails again
  ExpectTheFailureShown(b);
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(Linhas("mercespera"), 0);
  EXPECT_EQ(Linhas("mercesperaweb"), 0);
  EXPECT_EQ(Linhas("mercesperawebtemp"), 2);

  Fault("mercesperawebtemp", false);
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(Linhas("mercespera"), 2);
  EXPECT_EQ(Linhas("mercesperaweb"), 2);
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
  EXPECT_EQ(Coluna("mercespera", "cdmrc", 2), "801");
  EXPECT_EQ(Coluna("mercespera", "cdmrc", 3), "401");
}

// "Cancelar Item" on a list it could not read cancels nothing: the list is
// read again for the waiter to choose from.
TEST_F(FailedReadsTest, CancelarItemOnAnUnreadListReadsItAgainAndCancelsNothing) {
  Faulty("mercesperawebtemp");
  TestBrowser& b = NaRevisao();
  Fault("mercesperawebtemp", true);
  b.Tap("Cancelar Item");
  ASSERT_EQ(Linhas("mercesperawebtemp"), 2);
  Fault("mercesperawebtemp", false);
  b.Tap("Cancelar Item");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{"Nenhum item selecionado. ERRO!"});
  EXPECT_EQ(Linhas("mercesperawebtemp"), 2);
  EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 2u);
  b.Tap("Cancelar Item");  // now on a row the waiter sees
  EXPECT_EQ(Linhas("mercesperawebtemp"), 1);
  EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 1u);
}

// The repeat sale saves its row and shows the review, whose list then fails:
// the row is saved once, resend or not, and the review books it once the
// database answers again.
TEST_F(FailedReadsTest, ARepeatSaleWhoseReviewFailsSavesItsRowOnce) {
  Faulty("mercesperawebtemp");
  AbrirMesa("5");
  db.Exec(
      "insert into mercespera (mesa, item, cdmrc, descrmerc, qtde, prvenda, desconto)"
      " values ('5', 1, '101', 'X-BURGUER', 1, 18.9, 0)");
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  ASSERT_EQ(b.TopScreen(), "frmExtrato");
  Fault("mercesperawebtemp", true);
  b.LoseNextAnswer();
  b.Tap("Repetir Venda desse item");
  ASSERT_EQ(b.ResendLast().status, 200);
  EXPECT_EQ(b.Messages().front(), "Produto gravado com Sucesso!");
  ExpectTheFailureShown(b);
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(Linhas("mercesperawebtemp"), 1) << "saved once";

  Fault("mercesperawebtemp", false);
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(Linhas("mercespera"), 2);
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
}

// The statement's row actions on a statement whose rows could not be read:
// each reads it again and does nothing until the waiter chooses a row.
TEST_F(FailedReadsTest, TheStatementsRowActionsNeverActOnAnUnreadStatement) {
  AbrirMesa("5");
  db.Exec(
      "insert into mercespera (mesa, item, cdmrc, descrmerc, qtde, prvenda, desconto)"
      " values ('5', 1, '101', 'X-BURGUER', 1, 18.9, 0)");
  db.Exec(
      "insert into mercesperaweb (mesa, item, cdmrc, descricao, qtde, unitario, impressora,"
      " imprimir, impresso) values ('5', 1, '101', 'X-BURGUER', 1, 18.9, 'COZINHA', 1, 1)");
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  for (const char* action : {"Re-imprimir", "Repetir Venda desse item", "Nova Venda"}) {
    SCOPED_TRACE(action);
    ASSERT_EQ(b.TopScreen(), "frmExtrato");
    // As a failed read leaves it (the statement read again while shown, failing).
    WithModule(b, [](TUniMainModule& dm) { dm.qryExtrato->Close(); });
    b.Tap(action);
    EXPECT_EQ(b.Messages(),
              std::vector<std::string>{"A lista foi recarregada. Escolha o item novamente."});
    EXPECT_EQ(b.TopScreen(), "frmExtrato");
    EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 1u);
    EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
    EXPECT_EQ(Coluna("mercesperaweb", "imprimir", 1), "1");
    b.DismissMessage();
  }
}

// Lists read while the answer is built, the database failing: the tap ran
// once, the list shows none of the rows it could not read, and nothing is
// chosen or written from it.
TEST_F(FailedReadsTest, TheProductsListFailingLeavesNothingChosen) {
  Faulty("mercad", "prvenda1", "decimal(18,3)");
  TestBrowser& b = NoMenuDaMesa("5");
  Fault("mercad", true);
  b.LoseNextAnswer();
  b.Tap("Todos Produtos");
  ASSERT_EQ(b.ResendLast().status, 200);
  EXPECT_EQ(b.Messages().size(), 1u);
  ExpectTheFailureShown(b);
  EXPECT_EQ(b.TopScreen(), "frmProdutos");
  EXPECT_TRUE(b.GridRows("ListGrupos").empty());
  b.Tap("Confirmar");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{"ERRO - Registro não Gravado!"});
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
  Fault("mercad", false);
  b.Type("edtPesquisa", "X");
  EXPECT_FALSE(b.GridRows("ListGrupos").empty());
}

TEST_F(FailedReadsTest, TheClientsListFailingLeavesNoClientChosen) {
  Faulty("clientes", "celres", "varchar(15)");
  TestBrowser& b = SignedIn();
  b.Tap("Clientes");
  Fault("clientes", true);
  b.LoseNextAnswer();
  b.Type("edtBuscaCliente", "ANA");
  ASSERT_EQ(b.ResendLast().status, 200);
  EXPECT_EQ(b.Messages().size(), 1u);
  ExpectTheFailureShown(b);
  EXPECT_TRUE(b.GridRows("UnimDBGrid1").empty());
  b.Tap("Selecionar");
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_EQ(dm.iCodCliente, 0);
    EXPECT_EQ(dm.iNomeCliente, "");
  });
  Fault("clientes", false);
  b.Tap("Clientes");
  b.Type("edtBuscaCliente", "ANA");
  EXPECT_FALSE(b.GridRows("UnimDBGrid1").empty());
}

}  // namespace

// Writes whose connection to the database server is lost: a client number
// drawn before the server crashed, and a commit that reached the server but
// whose answer a proxy cut. The sessions attach through that proxy to a
// private loopback server of these tests, which serves each test's database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "tests/data/commit_cut_proxy.h"
#include "tests/data/loopback_server.h"
#include "tests/screens/pedido_test.h"
#include "tests/screens/server_database.h"

namespace {

using Cut = CommitCutProxy::Cut;

class LostConnectionWritesTest : public PedidoTest {
 protected:
  static void SetUpTestSuite() {
    server_ = new LoopbackServer((std::filesystem::temp_directory_path() /
                                  ("tramonda-lost-writes-" + std::to_string(::getpid())))
                                     .string(),
                                 true);
  }
  static void TearDownTestSuite() { delete server_; }

  void SetUp() override {
    db.Connection().Close();  // the server owns the demo file from now on
    TFDConnection::DetachIdle(db.Path());
    proxy_ = std::make_unique<CommitCutProxy>(std::stoi(server_->Port()));
    WriteSettings("[Web]\r\nDatabase=" + db.Path() + "\r\nServidor=127.0.0.1\r\nPorta=" +
                  std::to_string(proxy_->Port()) + "\r\nProtocolo=TCPIP\r\n");
    direct_.Serve(db.Path(), server_->Port());
  }
  void TearDown() override {
    direct_.Close();
    proxy_.reset();
  }

  // The server dies (kill -9) and starts again.
  void Crash() {
    direct_.Close();
    server_->Halt();
    server_->Resume();
  }
  void Exec(const std::string& sql) { direct_.Exec(sql); }
  int Rows(const std::string& table) { return direct_.Rows(table); }
  // The numbers of the clients of that name.
  std::multiset<int> Clientes(const std::string& nome) {
    TFDQuery q(direct_.Connection(), "clientes");
    q.SQL("select cdclie from clientes where nome = :nome");
    q.ParamByName("nome").AsString(nome);
    q.Open();
    std::multiset<int> numbers;
    for (q.First(); !q.Eof(); q.Next()) numbers.insert(q.FieldByName("CDCLIE").AsInteger());
    return numbers;
  }

  // A signed-in waiter on the registration of a new client, the name typed.
  TestBrowser& Cadastrando(const std::string& nome) {
    TestBrowser& b = SignedIn();
    b.Tap("Clientes");
    b.Type("edtBuscaCliente", "a");
    b.Tap("Cadastrar Novo");
    EXPECT_EQ(b.TopScreen(), "frmClientesCadastrar") << b.Message();
    b.Type("UnimDBEdit1", nome);
    return b;
  }
  static std::vector<std::string> Nomes(const TestBrowser& b) {
    std::vector<std::string> nomes;
    for (const auto& row : b.GridRows("frmClientes.UnimDBGrid1")) nomes.push_back(row[0]);
    return nomes;
  }

  static LoopbackServer* server_;
  std::unique_ptr<CommitCutProxy> proxy_;
  ServerDatabase direct_;
};

LoopbackServer* LostConnectionWritesTest::server_ = nullptr;

TEST_F(LostConnectionWritesTest, AClientNumberDrawnBeforeACrashIsNotDrawnAgain) {
  TestBrowser& first = Cadastrando("PRIMEIRO");
  Crash();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // "Salvar", a moment later
  first.Tap("Salvar");
  EXPECT_EQ(first.Message(), "");
  EXPECT_EQ(first.TopScreen(), "frmClientes");

  TestBrowser& second = Cadastrando("SEGUNDO");
  second.Tap("Salvar");
  EXPECT_EQ(second.Message(), "");
  EXPECT_EQ(second.TopScreen(), "frmClientes");

  const std::multiset<int> primeiro = Clientes("PRIMEIRO"), segundo = Clientes("SEGUNDO");
  ASSERT_EQ(primeiro.size(), 1u);
  ASSERT_EQ(segundo.size(), 1u);
  EXPECT_NE(*primeiro.begin(), *segundo.begin());
}

// The server commits, its answer is cut: one row, the success message, and
// the review lists the row once.
TEST_F(LostConnectionWritesTest, AnItemWhoseCommitAnswerIsLostIsSavedOnceAndSaidSo) {
  direct_.MesaAberta();
  TestBrowser& b = SignedIn();
  NoMenu(b, "5");
  b.Tap("Todos Produtos");
  b.TapRow("ListGrupos", 0);
  proxy_->CutAtNextCommit(Cut::AfterCommit);
  b.Tap("Confirmar");
  EXPECT_EQ(proxy_->Cuts(), 1);
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  EXPECT_EQ(Rows("mercesperawebtemp"), 1);

  b.Tap("Fechar");
  b.Tap("Finalizar Pedido");
  EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 1u);
}

TEST_F(LostConnectionWritesTest, ARepeatSaleWhoseCommitAnswerIsLostIsSavedOnceAndSaidSo) {
  direct_.MesaAberta();
  direct_.ItemLancado();
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  ASSERT_EQ(b.TopScreen(), "frmExtrato");

  proxy_->CutAtNextCommit(Cut::AfterCommit);
  b.Tap("Repetir Venda desse item");
  EXPECT_EQ(proxy_->Cuts(), 1);
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  EXPECT_EQ(Rows("mercesperawebtemp"), 1);
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 1u);
}

// The confirmation's first tap goes through: every item booked and queued once.
TEST_F(LostConnectionWritesTest, AConfirmationWhoseCommitAnswerIsLostBooksEachItemOnce) {
  direct_.MesaAberta();
  TestBrowser& b = SignedIn();
  NoMenu(b, "5");
  Exec(
      "insert into mercesperawebtemp (mesa, item, cdmrc, descricao, qtde, unitario, desconto,"
      " imprimir, impresso, impressora, garcom)"
      " select '5', item, '101', 'PRODUTO', 1, 10, 0, 1, 0, 'COZINHA', 'ANA' from ("
      " select 1 as item from rdb$database union all select 2 from rdb$database)");
  b.Tap("Finalizar Pedido");
  ASSERT_EQ(b.GridRows("UnimDBGrid1").size(), 2u);

  proxy_->CutAtNextCommit(Cut::AfterCommit);
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(proxy_->Cuts(), 1);
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(Rows("mercespera"), 2);
  EXPECT_EQ(Rows("mercesperaweb"), 2);
  EXPECT_EQ(Rows("mercesperawebtemp"), 0);
}

TEST_F(LostConnectionWritesTest, AClientWhoseCommitAnswerIsLostIsSavedOnceAndListed) {
  TestBrowser& b = Cadastrando("CLIENTE NOVO");
  proxy_->CutAtNextCommit(Cut::AfterCommit);
  b.Tap("Salvar");
  EXPECT_EQ(proxy_->Cuts(), 1);
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "frmClientes");
  EXPECT_EQ(Clientes("CLIENTE NOVO").size(), 1u);
  EXPECT_EQ(Nomes(b), std::vector<std::string>{"CLIENTE NOVO"});
}

}  // namespace

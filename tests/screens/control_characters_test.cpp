// Control characters typed into the registration and an observation: the
// stored rows, and so the kitchen's print queue, never hold them.
#include <string>

#include "tests/screens/pedido_test.h"

namespace {

class ControlCharactersTest : public PedidoTest {
 protected:
  // NUL, ESC and a line break between words typed by the waiter.
  static std::string Hostile(const std::string& a, const std::string& b) {
    return a + std::string("\0", 1) + "\x1b" + "E\r\n" + b;
  }
};

TEST_F(ControlCharactersTest, TheRegistrationStoresNone) {
  TestBrowser& b = SignedIn();
  b.Tap("Clientes");
  b.Type("edtBuscaCliente", "x");
  b.Tap("Cadastrar Novo");
  ASSERT_EQ(b.TopScreen(), "frmClientesCadastrar");
  b.Type("UnimDBEdit1", Hostile("maria", "souza"));
  b.Tap("Salvar");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(db.Scalar("select first 1 nome from clientes order by cdclie desc"), "MARIAE SOUZA");
  EXPECT_EQ(db.Scalar("select first 1 fantasia from clientes order by cdclie desc"),
            "MARIAE SOUZA");
}

TEST_F(ControlCharactersTest, AnObservationReachesTheItemAndThePrintQueueWithoutThem) {
  TestBrowser& b = NoMenuDaMesa("5");
  b.Tap("Todos Produtos");
  const auto rows = b.GridRows("ListGrupos");
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i][0] == "101") b.TapRow("ListGrupos", static_cast<int>(i));
  ASSERT_EQ(b.Caption("edtCod"), "101");
  b.Tap("Observ.");
  b.Type("edtObs1", Hostile("sem", "sal"));
  b.Type("edtObs2", "bem\rpassado\n");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  const std::string kept =
      "SEME SAL</lf>   BEM PASSADO ";  // the line marker as the system writes it
  EXPECT_EQ(Coluna("mercesperawebtemp", "complemento", 1), kept);

  b.DismissMessage();
  b.Tap("Fechar");
  b.Tap("Finalizar Pedido");
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(Coluna("mercespera", "obs1", 1), kept);
  EXPECT_EQ(Coluna("mercesperaweb", "complemento", 1), kept);
}

}  // namespace

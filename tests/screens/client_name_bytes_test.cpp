// A client name the back office stored with bytes that its code page leaves
// undefined reaches the head row of the table opened for that client unchanged.
#include <string>

#include "platform/data/field_value.h"
#include "tests/screens/screen_test.h"

namespace {

class ClientNameBytesTest : public ScreenTest {
 protected:
  // The column's bytes as stored, read as a binary blob.
  std::string Stored(const std::string& table, const std::string& where) {
    return db.Scalar("select cast(nome as blob sub_type 0) from " + table + " " + where);
  }
};

TEST_F(ClientNameBytesTest, TheHeadRowHoldsTheClientsNameByteForByte) {
  const std::string nome = "BAR DO JOS\xC9 \x81\x8D\x8F\x90\x9D LTDA";  // WIN1252, as stored
  db.Exec("insert into clientes (cdclie, nome, status) values (50, :nome, 'A')",
          {{"nome", BlobBytes{nome}}});
  ASSERT_EQ(Stored("clientes", "where cdclie = 50"), nome);

  TestBrowser& b = SignedIn();
  b.Tap("Clientes");
  b.Type("edtBuscaCliente", "bar do");
  ASSERT_EQ(b.GridRows("UnimDBGrid1").size(), 1u);
  EXPECT_EQ(b.GridRows("UnimDBGrid1")[0][0], "BAR DO JOSÉ \u0081\u008D\u008F\u0090\u009D LTDA");
  b.Tap("Selecionar");
  ASSERT_EQ(b.TopScreen(), "MainmForm");

  b.Tap("Abrir Mesas");
  for (char digit : std::string("12")) b.Tap(std::string(1, digit));
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Mesa Aberta com Sucesso!");
  EXPECT_EQ(db.Scalar("select cdclie from cabespera where mesa = '12'"), "50");
  EXPECT_EQ(Stored("cabespera", "where mesa = '12'"), nome);
}

}  // namespace

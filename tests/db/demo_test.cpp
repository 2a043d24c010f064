// The demo restaurant: what a new user signs in with and finds on the menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/query.h"
#include "tests/support/database/test_database.h"

namespace {

// One demo database is shared by every test in the suite: it is built once in SetUpTestSuite and
// deleted in TearDownTestSuite, so a write made in one test would be seen by the next.
class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TestDatabase(TestDatabase::kDemo); }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  static TestDatabase* db_;
};
TestDatabase* Demo::db_ = nullptr;

// A wrong password, an unknown code or an empty password each match no row, and Scalar reports no
// row as the empty string, the same as the "" marker in `name`.
TEST_F(Demo, WaitersSignInWithTheirCodeAndPassword) {
  struct Case {
    const char* code;
    const char* password;
    const char* name;  // "" for no waiter
  } const cases[] = {
      {"001", "123", "ANA"}, {"002", "456", "BRUNO"}, {"003", "789", "MARIA APARECIDA"},
      {"001", "456", ""},    {"004", "123", ""},      {"001", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db_->Scalar("select nomecomis from comis where cdcom = :c and senha = :s",
                          {{"c", c.code}, {"s", c.password}}),
              c.name)
        << c.code << "/" << c.password;
  }
  EXPECT_EQ(db_->Scalar("select cdloja from comis where cdcom = '003'"), "002");
  EXPECT_EQ(db_->Count("comis"), 3);
}

TEST_F(Demo, StoresHaveTheirTradeNames) {
  EXPECT_EQ(db_->Scalar("select fantasia from loja where cdloja = '001'"),
            "Restaurante Ostrelo Centro");
  EXPECT_EQ(db_->Scalar("select fantasia from loja where cdloja = '002'"), "Ostrelo Praia");
  EXPECT_EQ(db_->Count("loja"), 2);
}

// Replays the group menu's query: among groups shown in the restaurant, only those with at least
// one active product are kept, in description order. The one hidden group is checked separately
// below.
TEST_F(Demo, TheGroupMenuOffersGroupsWithActiveProducts) {
  TFDQuery grupos(db_->Connection(), "qryGrupos");
  grupos.SQL("select * from grupo where exiberestaurante = 1  order by DESCRGRUPO");
  grupos.Open();
  std::vector<std::string> offered;
  for (grupos.First(); !grupos.Eof(); grupos.Next()) {
    const std::string name = grupos.FieldByName("DESCRGRUPO").AsString();
    // Count takes a table list and a where clause, so the comma in "mercad, grupo" forms a join
    // that the clause ties by cdgrupo and filters by the group name.
    if (db_->Count("mercad, grupo",
                   "where DESCRGRUPO = :d and grupo.cdgrupo = mercad.cdgrupo and "
                   "mercad.status = 'A'",
                   {{"d", name}}) > 0) {
      offered.push_back(name);
    }
  }
  const std::vector<std::string> expected = {"ADICIONAIS",        "BEBIDAS",   "CERVEJAS E CHOPES",
                                             "COPA D'OURO",       "LANCHES",   "PORÇÕES",
                                             "PRATOS EXECUTIVOS", "SOBREMESAS"};
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(db_->Scalar("select descrgrupo from grupo where exiberestaurante = 0"), "INSUMOS");
}

// Lower bounds let the demo data grow without breaking the test. Prices with a fraction are found
// by comparing prvenda1 with its integer cast.
TEST_F(Demo, ProductsCoverWhatTheScreensShow) {
  EXPECT_GE(db_->Count("mercad", "where status = 'A'"), 45);
  EXPECT_EQ(db_->Scalar("select descrmerc from mercad where status <> 'A'"), "PIZZA CALABRESA");
  EXPECT_GE(db_->Count("mercad", "where descrmerc starting with 'ADIC' and status = 'A'"), 5);
  EXPECT_GE(db_->Count("mercad", "where prvenda1 > 100"), 1);
  EXPECT_GE(db_->Count("mercad", "where prvenda1 <> cast(prvenda1 as integer)"), 5);
  // Accented texts are stored one byte per character and read back as UTF-8.
  EXPECT_EQ(db_->Scalar("select descrmerc from mercad where cdmrc = '305'"), "MOQUECA DE CAMARÃO");
  // 18 octets for the 18 characters of that name confirm that the accented letter also takes a
  // single byte.
  EXPECT_EQ(db_->Scalar("select octet_length(descrmerc) from mercad where cdmrc = '305'"), "18");
  // prvenda1 has three decimals, yet Scalar prints 15.75 with no trailing zero.
  EXPECT_EQ(db_->Scalar("select prvenda1 from mercad where cdmrc = '108'"), "15.75");
}

// Every stored picture must start with the PNG signature, and product 101's bytes must equal the
// file under TRAMONDA_DB_DIR byte for byte.
TEST_F(Demo, PicturesAreTheCommittedFiles) {
  TFDQuery produtos(db_->Connection(), "qryProdutos");
  produtos.SQL("select cdmrc,descrmerc,prvenda1,foto from mercad where foto is not null");
  produtos.Open();
  EXPECT_GE(produtos.RecordCount(), 5);
  for (produtos.First(); !produtos.Eof(); produtos.Next()) {
    EXPECT_EQ(produtos.FieldByName("FOTO").AsBytes().substr(0, 4), "\x89PNG")
        << produtos.FieldByName("DESCRMERC").AsString();
  }
  // Calling SQL and then Open again reuses the same query object for a second statement.
  produtos.SQL("select foto from mercad where cdmrc = '101'");
  produtos.Open();
  std::ifstream file(std::filesystem::path(TRAMONDA_DB_DIR) / "pictures" / "x-burguer.png",
                     std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  EXPECT_EQ(produtos.FieldByName("FOTO").AsBytes(), bytes.str());
}

// The left join keeps products without a sub-group, and a null print place comes back from Scalar
// as "".
TEST_F(Demo, PrintPlacesComeFromTheSubGroup) {
  struct Case {
    const char* cdmrc;
    const char* place;
  } const cases[] = {
      {"101", "COZINHA"},  // a sandwich
      {"401", "BAR"},      // a soft drink
      {"404", ""},         // a sub-group without a print place
      {"406", ""},         // no sub-group
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db_->Scalar("select localimpressao from mercad left join subgrupo on "
                          "subgrupo.cdsgrupo = mercad.cdsgrup where mercad.cdmrc = :cdmrc",
                          {{"cdmrc", c.cdmrc}}),
              c.place)
        << c.cdmrc;
  }
}

TEST_F(Demo, TablesOpenUnderTheWalkInClient) {
  // The parameters row holds the walk-in client's code, which must be 1 and name the CONSUMIDOR
  // client.
  const std::string walkIn = db_->Scalar(" select     clientesdiversos   from     parametros ");
  EXPECT_EQ(walkIn, "1");
  EXPECT_EQ(db_->Scalar("select nome from clientes where cdclie = :c", {{"c", 1}}), "CONSUMIDOR");
  EXPECT_EQ(db_->Count("clientes", "where status = 'A' and nome like '%SILVA%'"), 1);
  EXPECT_EQ(db_->Count("clientes", "where status <> 'A'"), 1);
  EXPECT_EQ(db_->Count("clientes", "where tipo = 'J'"), 1);
}

// Uses its own demo database because gen_id advances the generator, which would change state
// shared by the Demo suite. The next value must be one past the highest demo code; for example, a
// highest code of 5 must give "6".
TEST(DemoGenerator, NewClientsNumberAfterTheDemoClients) {
  TestDatabase db(TestDatabase::kDemo);
  const int highest = std::stoi(db.Scalar("select max(cdclie) from clientes"));
  EXPECT_EQ(db.Scalar("select gen_id(GEN_CLIENTE, 1) from rdb$database"),
            std::to_string(highest + 1));
}

}  // namespace

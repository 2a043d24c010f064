// Data-aware grid and entry on a real query of a fresh embedded database.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/web/web_application.h"
#include "tests/support/browser/test_browser.h"
#include "tests/web/test_screens.h"

namespace {

// A tiny table of items in its own database, removed afterwards.
class DataControlsTest : public ::testing::Test {
 protected:
  DataControlsTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tramonda-web-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    TestKnobs::databasePath = (dir_ / "itens.fdb").string();
    TFDConnection::CreateDatabase(TestKnobs::databasePath);
    TFDConnection c;
    c.Param("DriverID", "FB");
    c.Param("Database", TestKnobs::databasePath);
    c.ExecSQL(
        "create table itens (codigo integer not null primary key, nome varchar(12),"
        " preco decimal(18,2), foto blob sub_type 0)");
    c.Commit();
    TFDQuery insert(c, "insert");
    insert.SQL(
        "insert into itens (codigo, nome, preco, foto) values (:codigo, :nome, :preco, :foto)");
    const struct {
      int codigo;
      const char* nome;
      double preco;
      std::string foto;
    } rows[] = {{1, "Água", 3.5, std::string("\x89PNG\r\n\x1a\nfake", 12)},
                {2, "Café", 1234.25, ""},
                {3, "Pão", 0.1, std::string("\xFF\xD8\xFFjpeg", 7)}};
    for (const auto& row : rows) {
      insert.ParamByName("codigo").AsInteger(row.codigo);
      insert.ParamByName("nome").AsString(row.nome);
      insert.ParamByName("preco").AsFloat(row.preco);
      if (row.foto.empty())
        insert.ParamByName("foto").Clear();
      else
        insert.ParamByName("foto").AsBytes(row.foto);
      insert.ExecSQL();
    }
    c.Close();
  }
  ~DataControlsTest() override {
    app_.reset();  // detaches the sessions' connections
    TestKnobs::databasePath.clear();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::unique_ptr<WebApplication> app_ =
      std::make_unique<WebApplication>(TestSettings(), TestRegistrations());
};

TEST_F(DataControlsTest, AGridShowsEveryRowWithFormatsAndPictureUrls) {
  TestBrowser b(*app_);
  b.Tap("Menu");
  b.Tap("Dados");
  const auto rows = b.GridRows("grdItens");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], "Água");
  EXPECT_EQ(rows[1][2], "1,234.25");
  EXPECT_EQ(rows[2][2], "0.10");
  EXPECT_EQ(rows[1][3], "");  // no picture
  EXPECT_EQ(b.Control("grdItens")["cssClass"], "loading loading-indicator");

  const HttpResponse png = b.Get(rows[0][3]);
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.contentType, "image/png");
  EXPECT_NE(png.Header("Cache-Control").find("max-age"), std::string_view::npos);
  EXPECT_EQ(b.Get(rows[2][3]).contentType, "image/jpeg");
  EXPECT_EQ(b.Get("/m/pic/0000000000000000c").status, 404);
  TestBrowser other(*app_);
  EXPECT_EQ(other.Get(rows[0][3]).status, 404);  // pictures belong to their session
}

TEST_F(DataControlsTest, ATappedRowBecomesTheCurrentRowBeforeTheHandler) {
  TestBrowser b(*app_);
  b.Tap("Menu");
  b.Tap("Dados");
  for (int row : {2, 0, 1}) {
    b.TapRow("grdItens", row);
    EXPECT_EQ(b.CurrentRow("grdItens"), row);
    EXPECT_EQ(b.Caption("lblLinha"), b.GridRows("grdItens")[row][1]);
    EXPECT_EQ(b.Caption("edtNome"), b.GridRows("grdItens")[row][1]);
  }
  const HttpResponse beyond = b.SendEvent({{"form", b.ScreenId("TestData")},
                                           {"control", "grdItens"},
                                           {"event", "click"},
                                           {"args", {{"row", 9}}}});
  EXPECT_EQ(beyond.status, 200);
  EXPECT_EQ(b.Message(), "Linha inexistente.");
}

TEST_F(DataControlsTest, ADataAwareEntryWritesIntoTheCurrentRowAsTyped) {
  TestBrowser b(*app_);
  b.Tap("Menu");
  b.Tap("Dados");
  b.Tap("Inserir");
  b.Type("edtNome", "chá gelado com limão");  // upper-cased and cut to the column's 12
  b.Tap("Gravar");
  const auto rows = b.GridRows("grdItens");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][0], "99");
  EXPECT_EQ(rows[3][1], "CHÁ GELADO C");
  b.TapRow("grdItens", 0);
  b.Type("edtNome", "agua");  // a browsed row goes into edit
  b.Tap("Gravar");
  EXPECT_EQ(b.GridRows("grdItens")[0][1], "AGUA");
}

TEST_F(DataControlsTest, ADatabaseFailureInAHandlerReachesTheErrorDisplay) {
  TestBrowser b(*app_);
  b.Tap("Menu");
  b.Tap("Dados");
  b.Tap("Inserir");
  b.Tap("Gravar");
  b.Tap("Inserir");  // the same key again: the database refuses the post
  b.Tap("Gravar");
  EXPECT_NE(b.Message().find("PRIMARY or UNIQUE KEY"), std::string::npos) << b.Message();
  b.DismissMessage();
  EXPECT_EQ(b.TopScreen(), "TestData");
}

}  // namespace

// The products screen and item entry: the list and its search, the quantity
// and value, the observations, and the unsent row "Confirmar" writes.
#include <string>
#include <vector>

#include "platform/data/query.h"
#include "platform/rtl/format_settings.h"
#include "tests/screens/pedido_test.h"

namespace {

// Drives the products screen of an open table. Tests change the number format through
// SetFormatSettings, and the destructor puts back the format saved at construction.
class ProdutosTest : public PedidoTest {
 protected:
  // Without this restore, a test's format would leak into the tests that run after it.
  ~ProdutosTest() override { SetFormatSettings(saved_); }

  // A signed-in waiter on the products screen of an open table, listing every active product.
  TestBrowser& NosProdutos(const std::string& mesa = "5") {
    TestBrowser& b = NoMenuDaMesa(mesa);
    b.Tap("Todos Produtos");
    EXPECT_EQ(b.TopScreen(), "frmProdutos");
    return b;
  }
  // A tap on the product's row of the list.
  static void Produto(TestBrowser& b, const std::string& codigo) {
    // Finds the product by the code in its first cell. If the code is absent, FAIL ends only this
    // helper, and the test goes on.
    const auto rows = b.GridRows("ListGrupos");
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i][0] == codigo) return b.TapRow("ListGrupos", static_cast<int>(i));
    FAIL() << "no product " << codigo << " in the list";
  }
  // The codes in the order the list shows them.
  static std::vector<std::string> Codigos(TestBrowser& b) {
    std::vector<std::string> codigos;
    for (const auto& row : b.GridRows("ListGrupos")) codigos.push_back(row[0]);
    return codigos;
  }
  // Switches to the observations tab before typing, so the fields are reachable.
  static void Observacoes(TestBrowser& b, const std::string& o1, const std::string& o2,
                          const std::string& o3) {
    b.Tap("Observ.");
    b.Type("edtObs1", o1);
    b.Type("edtObs2", o2);
    b.Type("edtObs3", o3);
  }
  std::string Coluna(const std::string& column, int item, const std::string& mesa = "5") {
    return PedidoTest::Coluna("mercesperawebtemp", column, item, mesa);
  }
  // Counts table 5's unsent rows, the table every NosProdutos default opens.
  int Itens() { return Linhas("mercesperawebtemp"); }
  static void ExpectNoProduct(TestBrowser& b) {
    EXPECT_EQ(b.Caption("edtCod"), "");
    EXPECT_EQ(b.Caption("edtProduto"), "");
  }

  // Taken when the fixture is built, before any test body changes the format.
  const TFormatSettings saved_ = FormatSettings();
};

// The decimal mark comes first, then the thousands mark: kBrasil shows 1250 as "1.250,00", and
// kEnglish as "1,250.00".
const TFormatSettings kBrasil{',', '.'};
const TFormatSettings kEnglish{'.', ','};

TEST_F(ProdutosTest, AFreshScreenOffersTwoTabsAndNoProduct) {
  TestBrowser& b = NosProdutos();
  EXPECT_FALSE(b.Control("frmProdutos.ListGrupos").is_null());
  const nlohmann::json tabs = b.Control("PaginaProdutos");
  EXPECT_EQ(tabs["active"], "tabProdutos");
  EXPECT_TRUE(b.Control("tabProdutos")["tabVisible"]);
  EXPECT_TRUE(b.Control("tabObservacoes")["tabVisible"]);
  EXPECT_FALSE(b.Control("tabAdicionais")["tabVisible"]);
  EXPECT_FALSE(b.Control("tabMontagem")["tabVisible"]);
  ExpectNoProduct(b);
  EXPECT_EQ(b.Caption("edtValor"), "");
  EXPECT_EQ(b.Text("edtQuant"), "1");
  for (const char* obs : {"edtObs1", "edtObs2", "edtObs3"}) EXPECT_EQ(b.Text(obs), "");
  EXPECT_EQ(b.Text("edtPesquisa"), "");
  EXPECT_EQ(b.Control("edtPesquisa")["emptyText"], "BUSCAR PRODUTO");

  const nlohmann::json grid = b.Control("ListGrupos");
  std::vector<std::string> titles;
  for (const auto& column : grid["columns"]) titles.push_back(column["title"]);
  EXPECT_EQ(titles, (std::vector<std::string>{"CODIGO", "DESCRICAO", "UNID", "FOTO"}));
  EXPECT_TRUE(grid["striped"]);
  EXPECT_EQ(grid["cssClass"], "loading loading-indicator");
  // The first list holds every active product only; the empty search in a later test lists
  // inactive ones too.
  EXPECT_EQ(static_cast<int>(b.GridRows("ListGrupos").size()),
            db.Count("mercad", "where status = 'A'"));
}

TEST_F(ProdutosTest, PicturesComeThroughTheirOwnCacheableAddress) {
  TestBrowser& b = NosProdutos();
  std::string withPicture, without;
  for (const auto& row : b.GridRows("ListGrupos")) {
    if (row[0] == "101") withPicture = row[3];
    if (row[0] == "102") without = row[3];
    EXPECT_EQ(row[2].find(','), std::string::npos) << "a price under 1,000";
  }
  EXPECT_EQ(without, "") << "a product without a picture shows none";
  // The fourth cell holds an address under "/m/pic/", not the image. That address serves a PNG
  // with a Cache-Control header.
  ASSERT_TRUE(withPicture.starts_with("/m/pic/")) << withPicture;
  const HttpResponse picture = b.Get(withPicture);
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.contentType, "image/png");
  EXPECT_TRUE(picture.body.starts_with("\x89PNG"));
  EXPECT_NE(picture.Header("Cache-Control"), "");
  // The list's JSON must stay under four times the picture's size, which would fail if image bytes
  // were inlined.
  EXPECT_LT(b.Control("ListGrupos").dump().size(), picture.body.size() * 4)
      << "the list carries addresses, not bytes";
}

TEST_F(ProdutosTest, MinusAndPlusShowQuantityTimesPrice) {
  db.Exec("update mercad set prvenda1 = 12.5 where cdmrc = '105'");
  struct Case {
    TFormatSettings settings;
    std::string one, two, thousand;
  };
  // Each case opens a new table ("1", "2"), since NosProdutos writes a head row for the table it
  // opens.
  int mesa = 0;
  for (const Case& c : {Case{kBrasil, "12,50", "25,00", "1.250,00"},
                        Case{kEnglish, "12.50", "25.00", "1,250.00"}}) {
    SetFormatSettings(c.settings);
    TestBrowser& b = NosProdutos(std::to_string(++mesa));
    // Plus and minus before any product leave the quantity at 1 and the value empty.
    b.Tap("UnimImage2");
    b.Tap("UnimImage1");
    EXPECT_EQ(b.Text("edtQuant"), "1") << "nothing before a product";
    EXPECT_EQ(b.Caption("edtValor"), "");

    Produto(b, "105");
    EXPECT_EQ(b.Caption("edtCod"), "105");
    EXPECT_EQ(b.Caption("edtProduto"), "MISTO QUENTE");
    EXPECT_EQ(b.Caption("edtValor"), c.one);
    b.Tap("UnimImage1");
    // Minus at quantity 1 keeps 1.
    EXPECT_EQ(b.Text("edtQuant"), "1") << "never below 1";
    EXPECT_EQ(b.Caption("edtValor"), c.one);
    b.Tap("UnimImage2");
    EXPECT_EQ(b.Text("edtQuant"), "2");
    EXPECT_EQ(b.Caption("edtValor"), c.two);
    // 98 more taps take the quantity from 2 to 100, so the value is 100 × 12.50 = 1250.00 in each
    // format.
    for (int i = 2; i < 100; ++i) b.Tap("UnimImage2");
    EXPECT_EQ(b.Text("edtQuant"), "100");
    EXPECT_EQ(b.Caption("edtValor"), c.thousand);
    b.Tap("Fechar");
  }
}

TEST_F(ProdutosTest, ASecondProductShowsOneUnitAndKeepsTheQuantity) {
  SetFormatSettings(kEnglish);
  db.Exec("update mercad set prvenda1 = 12.5 where cdmrc = '105'");
  TestBrowser& b = NosProdutos();
  Produto(b, "101");
  b.Tap("UnimImage2");
  b.Tap("UnimImage2");
  // Three of product 101 show 56.70, so its price is 18.90.
  EXPECT_EQ(b.Caption("edtValor"), "56.70");
  Produto(b, "105");
  EXPECT_EQ(b.Text("edtQuant"), "3");
  // The new product keeps the quantity 3 but shows its unit price 12.50, not 3 × 12.50. The row
  // written then has qtde 3 and unitario 12.50.
  EXPECT_EQ(b.Caption("edtValor"), "12.50");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  EXPECT_EQ(Coluna("qtde", 1), "3");
  EXPECT_EQ(Coluna("cast(unitario as varchar(30))", 1), "12.50");
}

TEST_F(ProdutosTest, TheSearchListsEveryProductContainingTheText) {
  // The quote in the description is doubled for SQL, so the stored text is SUCO D'UVA.
  db.Exec(
      "insert into mercad (cdmrc, descrmerc, prvenda1, status, cdgrupo) values "
      "('990', 'SUCO D''UVA', 8, 'A', '004')");
  TestBrowser& b = NosProdutos();
  b.Type("edtPesquisa", "suco");
  // The search field shows typed text in capitals, so "suco" becomes "SUCO".
  EXPECT_EQ(b.Text("edtPesquisa"), "SUCO");
  EXPECT_EQ(Codigos(b), (std::vector<std::string>{"990", "402", "403"})) << "by description";
  b.Type("edtPesquisa", "D'UVA");
  EXPECT_EQ(Codigos(b), (std::vector<std::string>{"990"})) << "a quote searched as typed";
  b.Type("edtPesquisa", "'");
  // A lone quote matches only the product whose description contains one.
  EXPECT_EQ(Codigos(b), (std::vector<std::string>{"990"}));
  b.Type("edtPesquisa", "");
  EXPECT_EQ(static_cast<int>(Codigos(b).size()), db.Count("mercad")) << "inactive ones too";
  EXPECT_EQ(b.Message(), "");
}

TEST_F(ProdutosTest, TheSearchLeavesAGroupsList) {
  TestBrowser& b = NosProdutos();
  b.Tap("Fechar");
  b.Tap("LANCHES");
  ASSERT_EQ(b.TopScreen(), "frmProdutos");
  // The group LANCHES lists 8 products. The search typed next replaces those rows with its own
  // matches.
  EXPECT_EQ(Codigos(b).size(), 8u);
  EXPECT_TRUE(b.Visible("edtPesquisa"));
  b.Type("edtPesquisa", "CERVEJA");
  EXPECT_EQ(Codigos(b), (std::vector<std::string>{"502", "501", "505"}));
}

TEST_F(ProdutosTest, FecharWritesNothingAndTheNextShowingStartsAfresh) {
  TestBrowser& b = NosProdutos();
  Produto(b, "101");
  for (int i = 0; i < 4; ++i) b.Tap("UnimImage2");
  Observacoes(b, "SEM CEBOLA", "", "");
  b.Tap("Fechar");
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  // Closing without Confirmar writes no row, and the next showing of the screen starts empty.
  EXPECT_EQ(db.Count("mercesperawebtemp"), 0);
  b.Tap("Todos Produtos");
  EXPECT_EQ(b.Text("edtQuant"), "1");
  EXPECT_EQ(b.Text("edtObs1"), "");
  ExpectNoProduct(b);
}

TEST_F(ProdutosTest, TheItemNumberFollowsUnsentThenBookedRows) {
  struct Case {
    std::string name;
    std::vector<int> booked, unsent;
    int first;
  };
  // The next number follows the table's unsent rows when it has any, and its booked rows
  // otherwise. With booked 1–9 and unsent 1–3 it is 4, not 10.
  const Case cases[] = {{"neither", {}, {}, 1},
                        {"booked 1 to 7", {1, 2, 3, 4, 5, 6, 7}, {}, 8},
                        {"unsent up to 3", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3}, 4}};
  int mesa = 10;
  for (const Case& c : cases) {
    const std::string m = std::to_string(++mesa);
    TestBrowser& b = NosProdutos(m);  // the keypad empties the table's unsent rows
    for (int item : c.booked)
      db.Exec("insert into mercespera (mesa, item, cdmrc) values (:mesa, :item, '101')",
              {{"mesa", m}, {"item", int64_t{item}}});
    for (int item : c.unsent)
      db.Exec("insert into mercesperawebtemp (mesa, item, cdmrc) values (:mesa, :item, '101')",
              {{"mesa", m}, {"item", int64_t{item}}});
    // Another table's item 50 must not raise the number for this table.
    db.Exec("insert into mercesperawebtemp (mesa, item, cdmrc) values ('OUTRA', 50, '101')");
    for (int next : {c.first, c.first + 1}) {
      Produto(b, "105");
      b.Tap("Confirmar");
      EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!") << c.name;
      // Two confirms in a row give first and first + 1.
      EXPECT_EQ(Coluna("cdmrc", next, m), "105") << c.name << " item " << next;
    }
    // The other table's row is removed so the next case writes it afresh.
    db.Exec("delete from mercesperawebtemp where mesa = 'OUTRA'");
  }
}

TEST_F(ProdutosTest, ConfirmarWritesTheRowAndResetsTheEntry) {
  SetFormatSettings(kEnglish);
  TestBrowser& b = NosProdutos();
  Produto(b, "101");
  for (int i = 0; i < 9; ++i) b.Tap("UnimImage2");
  // Ten taps of 18.90 make 189.00.
  EXPECT_EQ(b.Caption("edtValor"), "189.00");
  Observacoes(b, "sem cebola", "", "bem passado");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Messages(), (std::vector<std::string>{"Produto gravado com Sucesso!"}));

  struct Column {
    const char* name;
    std::string value;
  };
  // The casts give two-decimal text. The observations are stored in capitals with the empty middle
  // one skipped. The last three checks test that the date is today, that the time is within 120
  // seconds, and that adc1 is written blank rather than null.
  const Column expected[] = {
      {"mesa", "5"},
      {"cdmrc", "101"},
      {"descricao", "X-BURGUER"},
      {"qtde", "10"},
      {"cast(unitario as varchar(30))", "18.90"},
      {"cast(desconto as varchar(30))", "0.00"},
      {"complemento", "SEM CEBOLA</lf>   BEM PASSADO"},
      {"imprimir", "1"},
      {"impresso", "0"},
      {"cod_grade", "0"},
      {"descricao_grade", ""},
      {"adc1", ""},
      {"adc2", " "},
      {"adc3", ""},
      {"impressora", "COZINHA"},
      {"garcom", "ANA"},
      {"iif(data = current_date, 'today', '')", "today"},
      {"iif(abs(datediff(second from hora to current_time)) < 120, 'now', '')", "now"},
      {"iif(adc1 is null, 'null', '')", ""}};
  for (const Column& c : expected) EXPECT_EQ(Coluna(c.name, 1), c.value) << c.name;

  EXPECT_EQ(b.Control("PaginaProdutos")["active"], "tabProdutos");
  ExpectNoProduct(b);
  EXPECT_EQ(b.Caption("edtValor"), "");
  EXPECT_EQ(b.Text("edtQuant"), "1");
  for (const char* obs : {"edtObs1", "edtObs2", "edtObs3"}) EXPECT_EQ(b.Text(obs), "");
  EXPECT_EQ(b.TopScreen(), "frmProdutos") << "ready for the next item";
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_EQ(dm.iComplemento, "");
    EXPECT_EQ(dm.iItem, 1);
    // Confirmar clears the entry and the complement, but the module keeps the last unit price.
    EXPECT_EQ(dm.iUnitario, 18.9) << "not cleared";
  });
}

TEST_F(ProdutosTest, TheObservationsJoinFilledFields) {
  struct Case {
    std::string o1, o2, o3, joined;
  };
  // The first field is written as typed, even when empty, and each later filled field adds "</lf>
  // " before itself. So "", "B", "" gives "</lf>   B", and three empty fields give "".
  const Case cases[] = {{"A", "", "", "A"},
                        {"A", "", "C", "A</lf>   C"},
                        {"", "B", "", "</lf>   B"},
                        {"A", "B", "C", "A</lf>   B</lf>   C"},
                        {"", "", "", ""}};
  TestBrowser& b = NosProdutos();
  int item = 0;
  for (const Case& c : cases) {
    // Each confirm writes the next item number, 1 to 5, which ++item follows.
    Produto(b, "401");
    Observacoes(b, c.o1, c.o2, c.o3);
    b.Tap("Confirmar");
    EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
    EXPECT_EQ(Coluna("complemento", ++item), c.joined) << c.o1 << "|" << c.o2 << "|" << c.o3;
  }
}

TEST_F(ProdutosTest, ConfirmarWithoutAChosenProductWritesNothing) {
  TestBrowser& b = NosProdutos();
  b.Tap("Confirmar");
  EXPECT_EQ(b.Messages(), (std::vector<std::string>{"ERRO - Registro não Gravado!"}));
  EXPECT_EQ(Itens(), 0);

  Produto(b, "101");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  b.Tap("Confirmar");
  // A successful Confirmar clears the product, so a second one straight after is refused.
  EXPECT_EQ(b.Messages(), (std::vector<std::string>{"ERRO - Registro não Gravado!"}));
  EXPECT_EQ(Itens(), 1);
}

TEST_F(ProdutosTest, AProductWithoutAPrintPlaceGetsAnEmptyOne) {
  TestBrowser& b = NosProdutos();
  // The first two codes get a null or empty print place, hence coalesce. Only 401 gets "BAR".
  for (const char* codigo : {"404", "406", "401"}) {  // no place, no sub-group, the bar
    Produto(b, codigo);
    b.Tap("Confirmar");
  }
  EXPECT_EQ(Coluna("coalesce(impressora, '')", 1), "");
  EXPECT_EQ(Coluna("coalesce(impressora, '')", 2), "");
  EXPECT_EQ(Coluna("impressora", 3), "BAR");
}

// "Not saved" means not saved: a post refused on the key leaves no row, and
// the entry keeps what the waiter typed, without the product.
TEST_F(ProdutosTest, AFailedPostKeepsTheEntryAndLeavesNoRow) {
  SetFormatSettings(kEnglish);
  TestBrowser& b = NosProdutos();
  Produto(b, "101");
  b.Tap("UnimImage2");
  Observacoes(b, "SEM GELO", "", "");

  // An uncommitted insert of table 5's item 1 on a second connection makes the screen's own write
  // of item 1 fail.
  TFDConnection& outra = db.Connection();  // a second waiter entering item 1 of the same table
  outra.StartTransaction();
  {
    TFDQuery insert(outra, "insert");
    insert.SQL("insert into mercesperawebtemp (mesa, item, cdmrc) values ('5', 1, '999')");
    insert.ExecSQL();
  }
  b.Tap("Confirmar");
  // After the rollback the other row is gone too, so no row of table 5 remains.
  outra.Rollback();

  EXPECT_EQ(b.Messages(), (std::vector<std::string>{"ERRO - Registro não Gravado!"}));
  ExpectNoProduct(b);
  // The entry keeps quantity 2 and value 2 × 18.90 = 37.80 with the observations, and loses only
  // the product.
  EXPECT_EQ(b.Caption("edtValor"), "37.80");
  EXPECT_EQ(b.Text("edtQuant"), "2");
  EXPECT_EQ(b.Text("edtObs1"), "SEM GELO");
  EXPECT_EQ(b.Control("PaginaProdutos")["active"], "tabObservacoes") << "the tab stays";
  EXPECT_EQ(Itens(), 0);

  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "ERRO - Registro não Gravado!") << "no product any more";
  // Back on the products tab the waiter picks the product again, and the kept quantity and
  // observation are written.
  b.Tap("Produtos");
  Produto(b, "101");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!");
  EXPECT_EQ(Coluna("qtde", 1), "2");
  EXPECT_EQ(Coluna("complemento", 1), "SEM GELO");
}

// A commit refused after the post (a database rule checked at commit) leaves
// no row either, and the waiter is told it was not saved.
TEST_F(ProdutosTest, ACommitRefusedAfterThePostLeavesNoRow) {
  // The trigger refuses any commit while a row's complement is "RECUSAR". The post goes through
  // and only the commit fails.
  db.Exec("create exception recusado 'recusado no commit'");
  db.Exec(
      "create trigger recusa_commit on transaction commit as begin"
      " if (exists(select 1 from mercesperawebtemp where complemento = 'RECUSAR'))"
      " then exception recusado; end");
  TestBrowser& b = NosProdutos();
  Produto(b, "101");
  Observacoes(b, "RECUSAR", "", "");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Messages(), (std::vector<std::string>{"ERRO - Registro não Gravado!"}));
  EXPECT_EQ(Itens(), 0);
  ExpectNoProduct(b);
  // The observation stays typed, so it must be cleared before the next Confirmar can commit.
  EXPECT_EQ(b.Text("edtObs1"), "RECUSAR");

  b.Type("edtObs1", "");
  b.Tap("Produtos");
  Produto(b, "101");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Produto gravado com Sucesso!") << "the session goes on";
  EXPECT_EQ(Itens(), 1);
}

}  // namespace

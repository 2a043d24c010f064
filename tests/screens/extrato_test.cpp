// The table statement: its rows and total, the caption, "Re-imprimir" and its
// question, "Repetir Venda desse item", "Nova Venda" and "Fechar".
#include "tests/screens/extrato_test.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/query.h"
#include "screens/unExtrato.h"

namespace {

const char* const kGrid = "frmExtrato.UnimDBGrid1";
const char* const kSemImpressora = "item não tem impressora associada";
const char* const kGravado = "Produto gravado com Sucesso!";
const char* const kInativo = "ERRO - Produto inativo ou inexistente!";

using Rows = std::vector<std::vector<std::string>>;

TEST_F(ExtratoTest, TheTotalIsTheSumOfTheLinesInTheServersSeparators) {
  struct Case {
    std::string mesa;
    std::vector<Booked> rows;
    std::string brasil, c;  // the total label under each locale
  };
  const Case cases[] = {
      {"1", {}, "0,00", "0.00"},
      {"2",
       {{.item = 1, .cdmrc = "101", .qtde = 2, .prvenda = 10.5, .desconto = 0.5},
        {.item = 2, .cdmrc = "401", .prvenda = 3}},
       "23,00",
       "23.00"},
      {"3", {{.item = 1, .cdmrc = "302", .prvenda = 1234.5}}, "1.234,50", "1,234.50"},
      {"4",  // a discount larger than the price lowers the total
       {{.item = 1, .cdmrc = "101", .prvenda = 10},
        {.item = 2, .cdmrc = "801", .qtde = 2, .prvenda = 3, .desconto = 5}},
       "6,00",
       "6.00"},
  };
  for (const Case& c : cases) {
    AbrirMesa(c.mesa);
    for (const Booked& row : c.rows) Reservado(c.mesa, row);
  }
  Reservado("5", {.item = 1, .cdmrc = "101", .prvenda = 99});  // another table

  for (const bool brasil : {true, false}) {
    Locale(brasil ? "pt_BR.UTF-8" : "C", brasil ? ',' : '.');
    TestBrowser& b = SignedIn();
    for (const Case& c : cases) {
      PeloTeclado(b, c.mesa);
      ASSERT_EQ(b.TopScreen(), "frmExtrato") << c.mesa;
      EXPECT_EQ(b.Caption("lblTotal"), brasil ? c.brasil : c.c) << c.mesa;
      EXPECT_EQ(b.GridRows(kGrid).size(), c.rows.size()) << c.mesa;
      b.Tap("Fechar");
    }
  }

  // The lines: the code, the description, the quantity as stored, the value with ",0.00".
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "4");
  EXPECT_EQ(b.GridRows(kGrid),
            (Rows{{"101", "PRODUTO", "1", "10.00"}, {"801", "PRODUTO", "2", "-4.00"}}));
  EXPECT_EQ(b.Caption("UnimLabel1"), "           Total:");
  const nlohmann::json grid = b.Control(kGrid);
  EXPECT_EQ(grid["columns"][2]["titleAlign"], "center");
  EXPECT_EQ(grid["columns"][3]["titleAlign"], "center");
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_DOUBLE_EQ(dm.iTotalExtrato, 6);
    EXPECT_EQ(dm.qryExtrato->RecNo(), 2) << "loading leaves the last row current";
  });
}

TEST_F(ExtratoTest, TheCaptionNamesTheTableAndAClientWithAName) {
  AbrirMesa("12", 3, "ABC");
  AbrirMesa("13");
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "12");
  EXPECT_EQ(b.ScreenCaption(), "Extrato Mesa: 12 (ABC)");
  EXPECT_EQ(b.Screens(),
            (std::vector<std::string>{"UnimLoginForm1", "MainmForm", "frmSelMesa", "frmExtrato"}));
  EXPECT_EQ(b.Caption("frmSelMesa.edtMesa"), "12") << "the keypad keeps its number";
  WithModule(b, [](TUniMainModule&) { EXPECT_TRUE(frmExtrato().Modal()); });
  b.Tap("Fechar");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_FALSE(Aberta(b, "frmSelMesa"));

  PeloTeclado(b, "13");
  EXPECT_EQ(b.ScreenCaption(), "Extrato Mesa: 13");
}

TEST_F(ExtratoTest, ReprintAsksOnlyForAQueuedItemWithAPrintPlaceAndMarksOnlyIt) {
  AbrirMesa("5");
  Reservado("5", {.item = 1, .cdmrc = "101", .descrmerc = "X-BURGUER"});
  Reservado("5", {.item = 2, .cdmrc = "401", .descrmerc = "REFRIGERANTE LATA"});
  Reservado("5", {.item = 3, .cdmrc = "201", .descrmerc = "BATATA FRITA"});
  Reservado("5", {.item = 4, .cdmrc = "102", .descrmerc = "X-SALADA"});
  NaFila("5", {.item = 1, .cdmrc = "101"});
  NaFila("5", {.item = 2, .cdmrc = "401", .impressora = ""});
  NaFila("5", {.item = 4, .cdmrc = "999"});  // the same item, another product
  NaFila("6", {.item = 1, .cdmrc = "101"});  // the same item of another table
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");

  for (int item : {2, 3, 4}) {  // an empty place, no row, no row of that product
    TocarItem(b, item);
    b.Tap("Re-imprimir");
    EXPECT_EQ(b.Messages(), std::vector<std::string>{kSemImpressora}) << item;
  }
  TocarItem(b, 1);
  b.Tap("Re-imprimir");
  EXPECT_EQ(b.Message(), "Confirma re-impressão desse item?");
  b.Answer(false);
  EXPECT_EQ(b.Messages(), std::vector<std::string>{"Opção incorreta - Repita operação!"});
  EXPECT_EQ(Coluna("mercesperaweb", "imprimir || impresso", 1), "11");

  b.Tap("Re-imprimir");
  b.Answer(true);
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  const std::pair<std::string, int> marks[] = {{"5", 1}, {"5", 2}, {"5", 4}, {"6", 1}};
  const char* const expected[] = {"20", "11", "11", "11"};
  for (size_t i = 0; i < std::size(marks); ++i)
    EXPECT_EQ(Coluna("mercesperaweb", "imprimir || impresso", marks[i].second, marks[i].first),
              expected[i])
        << marks[i].first << "/" << marks[i].second;

  // The row held by another writer (the back office): the waiter is told to try again.
  db.Exec("update mercesperaweb set imprimir = 1, impresso = 1");
  TFDConnection& outra = db.Connection();
  outra.StartTransaction();
  {
    TFDQuery update(outra, "update");
    update.SQL("update mercesperaweb set garcom = 'CAIXA' where mesa = '5' and item = 1");
    update.ExecSQL();
  }
  b.Tap("Re-imprimir");
  b.Answer(true);
  outra.Rollback();
  EXPECT_EQ(b.Messages(), std::vector<std::string>{"ERRO - Repita operação!"});
  EXPECT_EQ(Coluna("mercesperaweb", "imprimir || impresso", 1), "11");
}

// The browser sends a row tap made just before the question showed; the
// answer still marks the item it was asked for.
TEST_F(ExtratoTest, TheReprintAnswerMarksTheItemTheQuestionNamed) {
  AbrirMesa("5");
  for (int item : {1, 2}) {
    Reservado("5", {.item = item, .cdmrc = "101", .descrmerc = "ITEM " + std::to_string(item)});
    NaFila("5", {.item = item, .cdmrc = "101"});
  }
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  TocarItem(b, 1);
  b.Tap("Re-imprimir");
  ASSERT_EQ(b.Message(), "Confirma re-impressão desse item?");
  const int outra = b.GridRows(kGrid)[0][1] == "ITEM 1" ? 2 : 1;
  b.SendEvent({{"form", b.ScreenId("frmExtrato")},
               {"control", "UnimDBGrid1"},
               {"event", "click"},
               {"args", {{"row", outra}}}});
  b.Answer(true);
  EXPECT_EQ(Coluna("mercesperaweb", "imprimir || impresso", 1), "20");
  EXPECT_EQ(Coluna("mercesperaweb", "imprimir || impresso", 2), "11");
}

TEST_F(ExtratoTest, AStatementWithoutRowsOffersNothingToActOn) {
  AbrirMesa("5");
  NaoEnviado("5", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  EXPECT_EQ(b.GridRows(kGrid), Rows{});

  b.Tap("Nova Venda");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(b.TopScreen(), "frmExtrato");
  b.Tap("Re-imprimir");
  EXPECT_EQ(b.Messages().size(), 1u) << "the error display, and no question";
  EXPECT_NE(b.Message(), kSemImpressora);
  b.Tap("Repetir Venda desse item");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{kInativo});
  EXPECT_EQ(b.TopScreen(), "frmExtrato");
  EXPECT_EQ(Linhas("mercesperawebtemp"), 1);
}

TEST_F(ExtratoTest, RepeatSaleNumbersTheItemAfterTheUnsentThenTheBookedRows) {
  struct Case {
    std::string mesa;
    std::vector<int> unsent;
    int expected;
  };
  const Case cases[] = {{"5", {}, 6}, {"6", {3, 7}, 8}};
  for (const Case& c : cases) {
    AbrirMesa(c.mesa);
    for (int item : {1, 2, 5})
      Reservado(c.mesa,
                {.item = item, .cdmrc = "101", .descrmerc = "ITEM " + std::to_string(item)});
    for (int item : c.unsent) NaoEnviado(c.mesa, {.item = item, .cdmrc = "401", .descricao = "X"});
  }
  for (const Case& c : cases) {
    TestBrowser& b = SignedIn();
    PeloTeclado(b, c.mesa);
    TocarItem(b, 1, c.mesa);  // whichever row is tapped
    b.Tap("Repetir Venda desse item");
    EXPECT_EQ(b.Messages(), std::vector<std::string>{kGravado}) << c.mesa;
    EXPECT_EQ(Coluna("mercesperawebtemp", "cdmrc", c.expected, c.mesa), "101") << c.mesa;
    EXPECT_EQ(Linhas("mercesperawebtemp", c.mesa), static_cast<int>(c.unsent.size()) + 1);
    WithModule(b, [&](TUniMainModule& dm) { EXPECT_EQ(dm.iItem, c.expected); });
  }
}

TEST_F(ExtratoTest, RepeatSaleTakesTheCurrentPriceAndAnEarlierOrdersObservations) {
  AbrirMesa("5", 3, "ABC");
  Reservado("5", {.item = 1, .cdmrc = "101", .descrmerc = "X-BURGUER", .prvenda = 15});
  Reservado("5", {.item = 2, .cdmrc = "101", .descrmerc = "X-BURGUER BEM PASSADO", .prvenda = 15});
  Reservado("5", {.item = 3, .cdmrc = "401", .descrmerc = "REFRIGERANTE LATA", .prvenda = 5});
  NaFila("5", {.item = 1, .cdmrc = "101", .complemento = "SEM CEBOLA", .codGrade = 3});
  NaFila("5", {.item = 2, .cdmrc = "101", .complemento = "BEM PASSADO", .codGrade = 4});
  NaFila("6", {.item = 9, .cdmrc = "101", .complemento = "OUTRA MESA", .codGrade = 9});
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  TocarItem(b, 1);
  b.Tap("Repetir Venda desse item");

  EXPECT_EQ(b.Messages(), std::vector<std::string>{kGravado});
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido") << "the message stands over the review";
  EXPECT_EQ(b.ScreenCaption(), "Extrato Mesa: 5 (ABC)");
  EXPECT_EQ(b.GridRows("frmFecharPedido.UnimDBGrid1"), (Rows{{"101", "X-BURGUER", "1"}}));
  struct Column {
    const char* expression;
    std::string value;
  };
  const Column expected[] = {
      {"descricao", "X-BURGUER"},
      {"qtde", "1"},
      {"cast(unitario as varchar(30))", "18.90"},  // mercad's, not the statement's 15
      {"cast(desconto as varchar(30))", "0.00"},
      {"imprimir || impresso", "10"},
      {"impressora", "COZINHA"},
      {"garcom", "ANA"},
      {"coalesce(descricao_grade, '')", ""},
      {"coalesce(adc1, '') || '|' || coalesce(adc2, '') || '|' || coalesce(adc3, '')", "||"},
      {"iif(data = current_date, 'today', data)", "today"},
  };
  for (const Column& c : expected)
    EXPECT_EQ(Coluna("mercesperawebtemp", c.expression, 4), c.value) << c.expression;
  // The first print-queue row of that product at that table, its observations and size together.
  const std::set<std::string> earlier = {"SEM CEBOLA/3", "BEM PASSADO/4"};
  EXPECT_TRUE(earlier.count(Coluna("mercesperawebtemp", "complemento || '/' || cod_grade", 4)))
      << Coluna("mercesperawebtemp", "complemento || '/' || cod_grade", 4);
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_EQ(dm.iComplemento, "");
    EXPECT_EQ(dm.iOrigem, "PEDIDOS");
    EXPECT_EQ(dm.iCod_Produto, "101");
    EXPECT_DOUBLE_EQ(dm.iUnitario, 18.9);
    EXPECT_DOUBLE_EQ(dm.iQuantidade, 1);
    EXPECT_EQ(dm.qryProdutos->RecordCount(), 1);
  });

  // A product never queued at the table: no observations, size 0.
  b.TapClose();
  EXPECT_EQ(b.TopScreen(), "frmExtrato");
  TocarItem(b, 3);
  b.Tap("Repetir Venda desse item");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{kGravado});
  EXPECT_EQ(Coluna("mercesperawebtemp", "cdmrc", 5), "401");
  EXPECT_EQ(Coluna("mercesperawebtemp", "coalesce(complemento, '') || '/' || cod_grade", 5), "/0");
  EXPECT_EQ(b.GridRows("frmFecharPedido.UnimDBGrid1").size(), 2u);
}

TEST_F(ExtratoTest, RepeatSaleOfAProductNoLongerActiveWritesNothing) {
  AbrirMesa("5");
  Reservado("5", {.item = 1, .cdmrc = "1001", .descrmerc = "PIZZA CALABRESA"});  // inactive
  Reservado("5", {.item = 2, .cdmrc = "999", .descrmerc = "REMOVIDO"});          // not in mercad
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  for (int item : {1, 2}) {
    TocarItem(b, item);
    b.Tap("Repetir Venda desse item");
    EXPECT_EQ(b.Messages(), std::vector<std::string>{kInativo}) << item;
    EXPECT_EQ(b.TopScreen(), "frmExtrato") << "no review";
  }
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
}

// A second tap of "Repetir Venda desse item", sent by the browser after the
// first one's review came over the statement, adds no second unit.
TEST_F(ExtratoTest, ASecondTapOfRepeatSaleUnderItsReviewAddsNothing) {
  AbrirMesa("5");
  Reservado("5", {.item = 1, .cdmrc = "101", .descrmerc = "X-BURGUER"});
  TestBrowser& b = SignedIn();
  PelaLista(b, "5");
  TocarItem(b, 1);
  b.Tap("Repetir Venda desse item");
  ASSERT_EQ(b.TopScreen(), "frmFecharPedido");
  b.SendEvent({{"form", b.ScreenId("frmExtrato")}, {"control", "btVender"}, {"event", "click"}});
  EXPECT_EQ(b.Messages(), std::vector<std::string>{kGravado});
  EXPECT_EQ(b.GridRows("frmFecharPedido.UnimDBGrid1"), (Rows{{"101", "X-BURGUER", "1"}}));
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(Linhas("mercespera"), 2) << "the booked item and one repeat";

  // Once the statement is in view again, the button works as before.
  PelaLista(b, "5");
  TocarItem(b, 1);
  b.Tap("Repetir Venda desse item");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{kGravado});
  EXPECT_EQ(Linhas("mercesperawebtemp"), 1);
}

// "Not saved" means not saved: a commit refused after the review was shown
// leaves no row, and the review does not list it.
TEST_F(ExtratoTest, ARepeatSaleRefusedAtCommitLeavesNoRowInTheReview) {
  db.Exec("create exception recusado 'recusado no commit'");
  db.Exec(
      "create trigger recusa_commit on transaction commit as begin"
      " if (exists(select 1 from mercesperawebtemp where complemento = 'RECUSAR'))"
      " then exception recusado; end");
  AbrirMesa("5");
  Reservado("5", {.item = 1, .cdmrc = "101", .descrmerc = "X-BURGUER"});
  NaFila("5", {.item = 1, .cdmrc = "101", .complemento = "RECUSAR"});
  NaoEnviado("5", {.item = 2, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"});
  TestBrowser& b = SignedIn();
  PeloTeclado(b, "5");
  TocarItem(b, 1);
  b.Tap("Repetir Venda desse item");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{"ERRO - Registro não Gravado!"});
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(b.GridRows("frmFecharPedido.UnimDBGrid1"), (Rows{{"401", "REFRIGERANTE LATA", "1"}}));
  EXPECT_EQ(Linhas("mercesperawebtemp"), 1);
}

TEST_F(ExtratoTest, NovaVendaStartsAnOrderForTheTableWhileItStillHasAHeadRow) {
  AbrirMesa("5", 3, "ABC");
  AbrirMesa("6");
  Reservado("5", {.item = 1, .cdmrc = "101"});
  Reservado("6", {.item = 1, .cdmrc = "101"});
  NaoEnviado("5", {.item = 2, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"});
  NaoEnviado("6", {.item = 2, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"});
  TestBrowser& b = SignedIn();
  PelaLista(b, "5");
  b.Tap("Nova Venda");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(b.TopScreen(), "frmMenuPedidos");
  EXPECT_EQ(b.ScreenCaption(), "Menu Pedidos - Mesa 5 (ABC)") << "the client stays";
  EXPECT_TRUE(Aberta(b, "frmExtrato")) << "the statement stays beneath";
  EXPECT_EQ(Linhas("mercesperawebtemp", "5"), 0);
  EXPECT_EQ(Linhas("mercesperawebtemp", "6"), 1);
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_EQ(dm.iOrigem, "PEDIDOS");
    EXPECT_EQ(dm.iCodMesa, "5");
    EXPECT_EQ(dm.iCodCliente, 3);
    EXPECT_FALSE(frmExtrato().Modal());
  });

  // Table 6's head row removed after its statement was opened: nothing happens.
  b.Tap("Fechar");  // the group menu
  b.Tap("Fechar");  // the statement: the main menu, the list beneath
  PelaLista(b, "6");
  db.Exec("delete from cabespera where mesa = '6'");
  b.Tap("Nova Venda");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(b.TopScreen(), "frmExtrato");
  EXPECT_EQ(Linhas("mercesperawebtemp", "6"), 1);
}

// Two waiters on one table. A review left open while the other waiter's
// "Nova Venda" threw its rows away, or while the other waiter's confirmation
// booked them, books nothing when confirmed: it says so and lists the table's
// unsent rows as they are now. No row is booked twice, none of the other
// waiter's items is removed.
TEST_F(ExtratoTest, AStaleReviewOfASharedTableBooksNothingAndRemovesNoOtherItem) {
  const char* const kAlterado =
      "ERRO - Itens alterados por outro garçom! Confira o pedido e confirme novamente.";
  for (const char* mesa : {"5", "6"}) {
    AbrirMesa(mesa);
    Reservado(mesa, {.item = 1, .cdmrc = "101", .descrmerc = "X-BURGUER"});
  }
  TestBrowser& a = SignedIn();
  TestBrowser& b = SignedIn();
  auto repetir = [this](TestBrowser& w, const std::string& mesa) {
    PelaLista(w, mesa);
    TocarItem(w, 1, mesa);
    w.Tap("Repetir Venda desse item");
    ASSERT_EQ(w.Message(), kGravado);
  };
  auto booked = [this](const std::string& mesa) {
    return db.Scalar(
        "select list(item || ':' || cdmrc, ' ') from (select item, cdmrc from"
        " mercespera where mesa = :mesa order by item)",
        {{"mesa", mesa}});
  };

  // Table 5: B starts a new order, throwing A's repeat away, and enters another product as item 2.
  repetir(a, "5");
  PelaLista(b, "5");
  b.Tap("Nova Venda");
  b.Tap("Todos Produtos");
  b.TapRow("frmProdutos.ListGrupos", 0);
  b.Tap("Confirmar");
  ASSERT_EQ(b.Message(), kGravado);
  const std::string deB = Coluna("mercesperawebtemp", "cdmrc", 2);
  ASSERT_NE(deB, "101");
  a.Tap("Confirmar Pedido");
  EXPECT_EQ(a.Messages(), std::vector<std::string>{kAlterado});
  EXPECT_EQ(a.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(a.GridRows("frmFecharPedido.UnimDBGrid1").size(), 1u);
  EXPECT_EQ(a.GridRows("frmFecharPedido.UnimDBGrid1")[0][0], deB);
  EXPECT_EQ(booked("5"), "1:101");
  EXPECT_EQ(Coluna("mercesperawebtemp", "cdmrc", 2), deB) << "B's item stays unsent";
  a.TapClose();     // A leaves B's item to B
  a.Tap("Fechar");  // the statement
  b.Tap("Fechar");
  b.Tap("Finalizar Pedido");
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(booked("5"), "1:101 2:" + deB);

  // Table 6: both repeat the item; B's review lists both units and B confirms them.
  repetir(a, "6");
  repetir(b, "6");
  EXPECT_EQ(b.GridRows("frmFecharPedido.UnimDBGrid1").size(), 2u);
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(booked("6"), "1:101 2:101 3:101");
  a.Tap("Confirmar Pedido");
  EXPECT_EQ(a.Messages(), std::vector<std::string>{kAlterado});
  EXPECT_EQ(a.GridRows("frmFecharPedido.UnimDBGrid1"), Rows{});
  EXPECT_EQ(booked("6"), "1:101 2:101 3:101");
  EXPECT_EQ(Linhas("mercesperaweb", "6"), 2);
  a.Tap("Confirmar Pedido");  // the empty review: nothing more, back to the menu
  EXPECT_EQ(a.Messages(), std::vector<std::string>{});
  EXPECT_EQ(a.TopScreen(), "MainmForm");
  EXPECT_EQ(booked("6"), "1:101 2:101 3:101");
}

TEST_F(ExtratoTest, FecharFromTheListLeavesTheListBeneathTheMainMenu) {
  AbrirMesa("5");
  TestBrowser& b = SignedIn();
  PelaLista(b, "5");
  EXPECT_EQ(b.TopScreen(), "frmExtrato");
  b.Tap("Fechar");
  EXPECT_EQ(b.Screens(),
            (std::vector<std::string>{"UnimLoginForm1", "frmMesasAbertas", "MainmForm"}));
}

// The confirmation of an order started from the statement closes the statement and the list.
TEST_F(ExtratoTest, TheConfirmationClosesTheStatementAndTheList) {
  AbrirMesa("5");
  Reservado("5", {.item = 1, .cdmrc = "101", .descrmerc = "X-BURGUER"});
  TestBrowser& b = SignedIn();
  PelaLista(b, "5");
  TocarItem(b, 1);
  b.Tap("Repetir Venda desse item");
  EXPECT_EQ(b.Message(), kGravado);
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(b.Screens(), (std::vector<std::string>{"UnimLoginForm1", "MainmForm"}));
  EXPECT_EQ(Linhas("mercespera"), 2);
  EXPECT_EQ(Coluna("mercespera", "cast(prvenda as varchar(30))", 2), "18.90");
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_FALSE(dm.qryExtrato->Active());
    EXPECT_FALSE(dm.qryMesasAbertas->Active());
  });
}

}  // namespace

// "Confirmar Pedido": booked items, print-queue rows, the add-on rule, the
// table total and head row, and a confirmation that is all or nothing.
#include <string>
#include <vector>

#include "tests/screens/pedido_test.h"

namespace {

// Fixture for the "Confirmar Pedido" tests. Its helpers always work on table 5 and check what a
// confirmation wrote to the booked items (mercespera), the print queue (mercesperaweb) and the
// head row.
class ConfirmacaoTest : public PedidoTest {
 protected:
  // The review of table 5 on the given unsent rows, then "Confirmar Pedido".
  TestBrowser& Confirmar(const std::vector<Item>& itens, TestBrowser* b = nullptr) {
    // With no browser given, a new one comes from NoMenuDaMesa. A browser that is passed in is
    // reused, so one session can confirm twice and the second confirmation starts from that
    // session's menu.
    if (!b)
      b = &NoMenuDaMesa("5");
    else
      NoMenu(*b, "5");
    // The unsent rows are inserted after the menu is reached and before "Finalizar Pedido", so the
    // review screen loads all of them.
    for (const Item& i : itens) NaoEnviado("5", i);
    b->Tap("Finalizar Pedido");
    // This uses EXPECT rather than ASSERT because the helper returns a reference. A wrong screen
    // is reported, and the tap below still runs.
    EXPECT_EQ(b->TopScreen(), "frmFecharPedido");
    b->Tap("Confirmar Pedido");
    return *b;
  }
  // CDMRC and description of a booked item and of its print-queue row.
  void ExpectBooked(int item, const std::string& cdmrc, const std::string& mercespera,
                    const std::string& mercesperaweb) {
    // Each item is looked up by number in both tables. The CDMRC must match in both, but the two
    // descriptions are compared apart because each table cuts its column to a different width.
    EXPECT_EQ(Coluna("mercespera", "cdmrc", item), cdmrc) << item;
    EXPECT_EQ(Coluna("mercesperaweb", "cdmrc", item), cdmrc) << item;
    EXPECT_EQ(Coluna("mercespera", "descrmerc", item), mercespera) << item;
    EXPECT_EQ(Coluna("mercesperaweb", "descricao", item), mercesperaweb) << item;
  }
  // Use this overload for descriptions short enough that both tables store the same text.
  void ExpectBooked(int item, const std::string& cdmrc, const std::string& descricao) {
    ExpectBooked(item, cdmrc, descricao, descricao);
  }
};

TEST_F(ConfirmacaoTest, BooksEveryRowQueuesItAndSendsTheWaiterToTheMainMenu) {
  // Item 2 shows that the discount applies per unit. Its queue total is 3 × (6 − 0.50) = 16.50,
  // not 3 × 6 − 0.50. Item 1's total is 2 × 10.50 = 21.00.
  TestBrowser& b = Confirmar({{.item = 1,
                               .cdmrc = "101",
                               .descricao = "X-BURGUER",
                               .qtde = 2,
                               .unitario = 10.5,
                               .complemento = "SEM CEBOLA"},
                              {.item = 2,
                               .cdmrc = "401",
                               .descricao = "REFRIGERANTE LATA",
                               .qtde = 3,
                               .unitario = 6,
                               .desconto = 0.5,
                               .impressora = "BAR"}});
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  ExpectOrderScreensClosed(b);

  struct Column {
    const char* table;
    const char* expression;
    int item;
    std::string value;
  };
  // Each row names a table, an SQL expression read for one item, and the text expected back. The
  // iif expressions turn today's date and a time within 120 seconds into fixed words, so the test
  // does not depend on the clock.
  const Column expected[] = {
      {"mercespera", "qtde", 1, "2"},
      {"mercespera", "cast(prvenda as varchar(30))", 1, "10.50"},
      {"mercespera", "cast(desconto as varchar(30))", 2, "0.50"},
      {"mercespera", "obs1", 1, "SEM CEBOLA"},
      {"mercesperaweb", "cast(total as varchar(30))", 1, "21.00"},
      {"mercesperaweb", "cast(total as varchar(30))", 2, "16.50"},
      {"mercesperaweb", "cast(unitario as varchar(30))", 2, "6.00"},
      {"mercesperaweb", "complemento", 1, "SEM CEBOLA"},
      {"mercesperaweb", "imprimir", 1, "1"},
      {"mercesperaweb", "impresso", 2, "0"},
      {"mercesperaweb", "garcom", 2, "ANA"},
      {"mercesperaweb", "impressora", 2, "BAR"},
      {"mercesperaweb", "iif(data = current_date, 'today', data)", 1, "today"},
      {"mercesperaweb", "iif(abs(datediff(second from hora to current_time)) < 120, 'now', hora)",
       2, "now"},
      {"mercesperaweb", "coalesce(cdmrc_mestre, adc2, pedido, 'none')", 1, "none"},
  };
  for (const Column& c : expected)
    EXPECT_EQ(Coluna(c.table, c.expression, c.item), c.value) << c.table << " " << c.expression;
  ExpectBooked(1, "101", "X-BURGUER");
  ExpectBooked(2, "401", "REFRIGERANTE LATA");

  // Booking empties the unsent rows. The head total is the sum of the queue totals: 21.00 + 16.50
  // = 37.5.
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
  EXPECT_EQ(Cabespera("totalvenda"), "37.5");
  EXPECT_EQ(Cabespera("vendedor"), "ANA");
  EXPECT_EQ(Cabespera("terminal"), "WEB");
  EXPECT_EQ(Cabespera("usuario"), "ANA");
  // After the confirmation, the session has dropped its client but keeps its table.
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_EQ(dm.iCodCliente, 0);
    EXPECT_EQ(dm.iNomeCliente, "");
    EXPECT_EQ(dm.iCodMesa, "5");
  });
}

TEST_F(ConfirmacaoTest, AddOnsGoUnderTheProductBeforeThem) {
  // An item whose description starts with upper-case "ADIC" takes the CDMRC of the nearest earlier
  // non-add-on item and is indented by five blanks. Items 2 and 3 follow 101, and item 5 follows
  // 201.
  Confirmar({{.item = 1, .cdmrc = "101", .descricao = "X-BURGUER", .unitario = 18.9},
             {.item = 2, .cdmrc = "801", .descricao = "ADIC BACON", .qtde = 2, .unitario = 4},
             {.item = 3,
              .cdmrc = "802",
              .descricao = "ADIC QUEIJO",
              .unitario = 3.5,
              .impressora = "BAR"},
             {.item = 4, .cdmrc = "201", .descricao = "BATATA FRITA"},
             {.item = 5, .cdmrc = "804", .descricao = "ADIC CHEDDAR"},
             {.item = 6, .cdmrc = "803", .descricao = "adic ovo"},
             {.item = 7, .cdmrc = "805", .descricao = " ADIC CATUPIRY"}});
  ExpectBooked(1, "101", "X-BURGUER");
  ExpectBooked(2, "101", "     ADIC BACON");
  ExpectBooked(3, "101", "     ADIC QUEIJO");
  ExpectBooked(4, "201", "BATATA FRITA");
  ExpectBooked(5, "201", "     ADIC CHEDDAR");
  ExpectBooked(6, "803", "adic ovo");        // lower case is no add-on
  ExpectBooked(7, "805", " ADIC CATUPIRY");  // nor one with a blank before
  // An add-on keeps its own quantity, price and printer. Only its code and description change.
  EXPECT_EQ(Coluna("mercespera", "qtde", 2), "2") << "the add-on's own quantity";
  EXPECT_EQ(Coluna("mercesperaweb", "cast(unitario as varchar(30))", 3), "3.50");
  EXPECT_EQ(Coluna("mercesperaweb", "impressora", 3), "BAR");
}

TEST_F(ConfirmacaoTest, AnAddOnWithNoProductBeforeItKeepsItsOwnCode) {
  TestBrowser& b = Confirmar({{.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"}});
  // The second confirmation starts with an add-on. Item 1 was booked by the first confirmation, so
  // item 2 is indented but keeps 801. The rule only looks back over rows in the same confirmation.
  Confirmar({{.item = 2, .cdmrc = "801", .descricao = "ADIC BACON"},
             {.item = 3, .cdmrc = "201", .descricao = "BATATA FRITA"},
             {.item = 4, .cdmrc = "802", .descricao = "ADIC QUEIJO"}},
            &b);
  ExpectBooked(2, "801", "     ADIC BACON");
  ExpectBooked(4, "201", "     ADIC QUEIJO");
}

TEST_F(ConfirmacaoTest, DescriptionsAndObservationsAreCutToTheirColumns) {
  const std::string d58(58, 'D'), d60(60, 'E'), d80(80, 'F'), obs(45, 'O');
  // The widths under test are 60 for mercespera's description, 80 for the queue's description and
  // 40 for obs1. Items 2 to 4 are add-ons, so the five blanks count toward each width.
  Confirmar({{.item = 1, .cdmrc = "101", .descricao = d60, .complemento = obs},
             {.item = 2, .cdmrc = "801", .descricao = "ADIC" + d58.substr(4)},
             {.item = 3, .cdmrc = "801", .descricao = "ADIC" + d60.substr(4)},
             {.item = 4, .cdmrc = "801", .descricao = "ADIC" + d80.substr(4)}});
  struct Case {
    int item;
    std::string mercespera, mercesperaweb;
  };
  const std::string b5 = "     ";
  // Item 2 is 5 + 58 = 63 characters, cut to 60 in mercespera and kept whole in the queue. Item 3
  // becomes 5 + 4 + 51 = 60 in mercespera. Item 4 becomes 5 + 4 + 71 = 80 in the queue.
  const Case cases[] = {
      {1, d60, d60},
      {2, (b5 + "ADIC" + d58.substr(4)).substr(0, 60), b5 + "ADIC" + d58.substr(4)},
      {3, b5 + "ADIC" + d60.substr(4, 51), b5 + "ADIC" + d60.substr(4)},
      {4, b5 + "ADIC" + d80.substr(4, 51), b5 + "ADIC" + d80.substr(4, 71)},
  };
  // All four items are booked under 101, because item 1 is the only non-add-on and comes first.
  for (const Case& c : cases) ExpectBooked(c.item, "101", c.mercespera, c.mercesperaweb);
  EXPECT_EQ(Coluna("mercespera", "obs1", 1), obs.substr(0, 40));
  EXPECT_EQ(Coluna("mercesperaweb", "complemento", 1), obs);
}

TEST_F(ConfirmacaoTest, TheWaitersNameIsCutToEachColumn) {
  struct Case {
    std::string nome, vendedor, usuario, garcom;
  };
  // The widths are 3 for the head row's vendedor, 10 for its usuario and 20 for the queue's
  // garcom. For example, "JOSE RIBEIRO" becomes "JOS", "JOSE RIBEI" and the full name.
  const Case cases[] = {{"PAULO", "PAU", "PAULO", "PAULO"},
                        {"JOSE RIBEIRO", "JOS", "JOSE RIBEI", "JOSE RIBEIRO"},
                        {"ANTONIO CARLOS DE SOUZA", "ANT", "ANTONIO CA", "ANTONIO CARLOS DE SO"}};
  int item = 0;
  for (const Case& c : cases) {
    // The waiter with code 001 is renamed before each sign-in, so the session picks up the new
    // name.
    db.Exec("update comis set nomecomis = :nome where cdcom = '001'", {{"nome", c.nome}});
    // The table is opened only in the first round. Later rounds add the next item number to the
    // same table.
    if (item == 0) AbrirMesa("5");
    TestBrowser& b = SignedIn();
    NoMenu(b, "5");
    NaoEnviado("5", {.item = ++item, .cdmrc = "101", .descricao = "X-BURGUER"});
    b.Tap("Finalizar Pedido");
    b.Tap("Confirmar Pedido");
    EXPECT_EQ(Cabespera("vendedor"), c.vendedor);
    EXPECT_EQ(Cabespera("usuario"), c.usuario);
    EXPECT_EQ(Coluna("mercesperaweb", "garcom", item), c.garcom);
  }
}

TEST_F(ConfirmacaoTest, TheTotalSumsEveryBookedItemOfTheTable) {
  TestBrowser& b = Confirmar(
      {{.item = 1, .cdmrc = "101", .descricao = "X-BURGUER", .qtde = 2, .unitario = 10.5}});
  EXPECT_EQ(Cabespera("totalvenda"), "21");
  // This booked row belongs to table 6. The head total that follows leaves it out, so the total
  // covers only the table being confirmed.
  db.Exec("insert into mercespera (mesa, item, qtde, prvenda, desconto) values ('6', 1, 1, 99, 0)");
  Confirmar(
      {{.item = 2, .cdmrc = "401", .descricao = "REFRIGERANTE LATA", .qtde = 3, .unitario = 0.29}},
      &b);
  // 3 × 0.29 must come out as 0.87 exactly, and the head total as 21 + 0.87 = 21.87.
  EXPECT_EQ(Coluna("mercesperaweb", "cast(total as varchar(30))", 2), "0.87") << "exact decimals";
  EXPECT_EQ(Cabespera("totalvenda"), "21.87");
  EXPECT_EQ(Linhas("mercespera"), 2);
}

TEST_F(ConfirmacaoTest, AnEmptyListStillRewritesTheHeadRow) {
  // An item booked earlier with a value of 2 × 7.50 = 15. Cancelling the only unsent row leaves
  // the review empty.
  db.Exec(
      "insert into mercespera (mesa, item, qtde, prvenda, desconto) values ('5', 1, 2, 7.5, 0)");
  TestBrowser& b = NoMenuDaMesa("5");
  NaoEnviado("5", {.item = 2, .cdmrc = "101", .descricao = "X-BURGUER"});
  b.Tap("Finalizar Pedido");
  b.Tap("Cancelar Item");
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(Linhas("mercespera"), 1);
  EXPECT_EQ(Linhas("mercesperaweb"), 0);
  // Even with nothing to book, the head total is recomputed from the existing row, and the waiter
  // is written to the head row.
  EXPECT_EQ(Cabespera("totalvenda"), "15");
  EXPECT_EQ(Cabespera("vendedor"), "ANA");
  EXPECT_EQ(Cabespera("usuario"), "ANA");
}

// A failure half-way books nothing; the review keeps the unsent rows, and a
// second tap once the obstacle is gone books each item once.
TEST_F(ConfirmacaoTest, AFailureHalfWayBooksNothingAndARetryBooksEachItemOnce) {
  TestBrowser& b = NoMenuDaMesa("5");
  const std::vector<Item> itens = {{.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"},
                                   {.item = 2, .cdmrc = "801", .descricao = "ADIC BACON"},
                                   {.item = 3, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"}};
  for (const Item& i : itens) NaoEnviado("5", i);
  // A queue row already holds item 2. Writing the second item fails after the first has been
  // handled, which shows whether the earlier writes are undone.
  db.Exec("insert into mercesperaweb (mesa, item, cdmrc) values ('5', 2, 'OBSTACULO')");
  b.Tap("Finalizar Pedido");
  b.Tap("Confirmar Pedido");

  EXPECT_NE(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 3u);
  EXPECT_EQ(Linhas("mercespera"), 0);
  // Only the inserted obstacle remains in the queue.
  EXPECT_EQ(Linhas("mercesperaweb"), 1);
  EXPECT_EQ(Linhas("mercesperawebtemp"), 3);
  // The head row keeps the values it had before the tap, so its total and seller were not
  // rewritten.
  EXPECT_EQ(Cabespera("totalvenda"), "0");
  EXPECT_EQ(Cabespera("vendedor"), "001");

  // With the obstacle removed, the same review is confirmed again without reopening it.
  db.Exec("delete from mercesperaweb");
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{});
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(Linhas("mercespera"), 3);
  EXPECT_EQ(Linhas("mercesperaweb"), 3);
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
  ExpectBooked(2, "101", "     ADIC BACON");
  EXPECT_EQ(Cabespera("totalvenda"), "30");
}

// The order is what the table has unsent: an item another waiter entered
// meanwhile is neither booked unseen nor left behind while the waiter is told
// the order went. The review shows it, and the next confirmation books both.
TEST_F(ConfirmacaoTest, AnItemEnteredMeanwhileByAnotherWaiterIsShownBeforeAnythingIsBooked) {
  TestBrowser& b = NoMenuDaMesa("5");
  NaoEnviado("5", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
  b.Tap("Finalizar Pedido");
  // This row is inserted while the review is already showing one item. It stands for another
  // waiter's entry.
  NaoEnviado("5", {.item = 2, .cdmrc = "401", .descricao = "REFRIGERANTE LATA"});
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.Messages(), std::vector<std::string>{"ERRO - Itens alterados por outro garçom! "
                                                   "Confira o pedido e confirme novamente."});
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  // The refused review reloads and now lists both unsent rows.
  EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 2u);
  EXPECT_EQ(Linhas("mercespera"), 0);
  EXPECT_EQ(Linhas("mercesperaweb"), 0);
  EXPECT_EQ(Linhas("mercesperawebtemp"), 2);

  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(Linhas("mercespera"), 2);
  EXPECT_EQ(Linhas("mercesperaweb"), 2);
  EXPECT_EQ(Linhas("mercesperawebtemp"), 0);
}

TEST_F(ConfirmacaoTest, ATableWithoutAHeadRowBooksNothing) {
  TestBrowser& b = NoMenuDaMesa("5");
  NaoEnviado("5", {.item = 1, .cdmrc = "101", .descricao = "X-BURGUER"});
  b.Tap("Finalizar Pedido");
  // The head row is removed after the review is loaded, so the check happens at confirmation time.
  db.Exec("delete from cabespera where mesa = '5'");
  b.Tap("Confirmar Pedido");
  EXPECT_EQ(b.Messages(),
            std::vector<std::string>{"ERRO - Mesa 5 não encontrada! Pedido não enviado."});
  EXPECT_EQ(b.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(b.GridRows("UnimDBGrid1").size(), 1u);
  EXPECT_EQ(Linhas("mercespera"), 0);
  EXPECT_EQ(Linhas("mercesperaweb"), 0);
  // The unsent row survives, so the order can be confirmed again once the table is reopened.
  EXPECT_EQ(Linhas("mercesperawebtemp"), 1);
}

}  // namespace

// The open-tables list: every head row read afresh at each showing, and a tap
// that takes the table and its client and shows its statement.
#include <algorithm>
#include <string>
#include <vector>

#include "screens/unExtrato.h"
#include "tests/screens/extrato_test.h"

namespace {

// The grid's name carries its form's prefix, as the statement screen's grid below is also called
// UnimDBGrid1 and is reached as "frmExtrato.UnimDBGrid1".
const char* const kGrid = "frmMesasAbertas.UnimDBGrid1";
using Rows = std::vector<std::vector<std::string>>;

class MesasAbertasTest : public ExtratoTest {
 protected:
  // Writes a head row with only these four columns. A default FieldValue goes where a column has
  // nothing, and the list then shows an empty cell, as the row of table "12" expects.
  void CabecaDeMesa(const std::string& mesa, FieldValue cdclie, FieldValue nome, FieldValue total) {
    db.Exec("insert into cabespera (mesa, cdclie, nome, totalvenda) values (:m, :c, :n, :t)",
            {{"m", mesa}, {"c", cdclie}, {"n", nome}, {"t", total}});
  }
  // The list's order is not asserted, so rows are compared sorted. Vectors of strings compare cell
  // by cell as text, so "07" < "12" < "7".
  static Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_F(MesasAbertasTest, ListsEveryHeadRowAsItIsAtEachShowing) {
  Locale("pt_BR.UTF-8", ',');
  TestBrowser& b = SignedIn();
  b.Tap("Mesas Abertas");
  EXPECT_EQ(b.ScreenCaption(), "Mesas Abertas");
  // The demo database starts with no head rows, so the first showing lists none.
  EXPECT_EQ(b.GridRows(kGrid), Rows{});
  const nlohmann::json grid = b.Control(kGrid);
  EXPECT_EQ(grid["columns"][0]["align"], "center");
  EXPECT_EQ(grid["columns"][0]["titleAlign"], "center");
  EXPECT_EQ(grid["columns"][1]["titleAlign"], "center");

  CabecaDeMesa("7", int64_t{2}, "JOÃO DA SILVA", 1234.5);
  CabecaDeMesa("07", int64_t{1}, FieldValue{}, 23.0);  // the walk-in client has no name
  CabecaDeMesa("12", FieldValue{}, FieldValue{}, FieldValue{});
  // The rows are written while the list is open; it keeps what it read when it was shown.
  EXPECT_EQ(b.GridRows(kGrid), Rows{}) << "nothing reloads the list but a showing";
  b.Tap("Fechar");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_FALSE(Aberta(b, "frmMesasAbertas"));

  b.Tap("Mesas Abertas");
  // A fresh showing reads all three rows. Under pt_BR the total 1234.5 shows as "1.234,50", while
  // a total or name with nothing shows as an empty cell.
  EXPECT_EQ(Sorted(b.GridRows(kGrid)),
            (Rows{{"07", "23,00", ""}, {"12", "", ""}, {"7", "1.234,50", "JOÃO DA SILVA"}}));

  Locale("C", '.');
  TestBrowser& c = SignedIn();
  c.Tap("Mesas Abertas");
  // A browser signed in after the switch to the "C" locale shows the same total as "1,234.50",
  // with the marks swapped.
  EXPECT_EQ(c.GridRows(kGrid)[Linha(c, kGrid, "7")][1], "1,234.50");
}

TEST_F(MesasAbertasTest, ATapTakesTheTableAndItsClientAndShowsItsStatement) {
  CabecaDeMesa("7", int64_t{2}, "JOÃO DA SILVA", 0.0);
  CabecaDeMesa("07", int64_t{1}, FieldValue{}, 0.0);
  CabecaDeMesa("12", FieldValue{}, FieldValue{}, 0.0);
  Reservado("7", {.item = 1, .cdmrc = "101", .descrmerc = "X-BURGUER"});
  Reservado("07", {.item = 1, .cdmrc = "401", .descrmerc = "REFRIGERANTE LATA"});
  Reservado("07", {.item = 2, .cdmrc = "401", .descrmerc = "REFRIGERANTE LATA"});
  struct Case {
    std::string mesa;
    int cdclie;
    std::string nome, caption;
    size_t itens;
  };
  const Case cases[] = {{"7", 2, "JOÃO DA SILVA", "Extrato Mesa: 7 (JOÃO DA SILVA)", 1},
                        {"07", 1, "", "Extrato Mesa: 07", 2},
                        {"12", 0, "", "Extrato Mesa: 12", 0}};
  TestBrowser& b = SignedIn();
  for (const Case& c : cases) {
    // Each case starts with another client set in the module, so the checks below prove the tap
    // overwrites it with the table's own client. For "07" that is a blank name, and for "12" it is
    // client 0.
    WithModule(b, [](TUniMainModule& dm) {  // a client chosen before
      dm.iCodCliente = 4;
      dm.iNomeCliente = "PADARIA";
    });
    PelaLista(b, c.mesa);
    EXPECT_EQ(b.TopScreen(), "frmExtrato") << c.mesa;
    EXPECT_EQ(b.ScreenCaption(), c.caption);
    EXPECT_EQ(b.GridRows("frmExtrato.UnimDBGrid1").size(), c.itens) << c.mesa;
    // The statement is pushed over the list rather than replacing it, so the list sits second from
    // the top.
    EXPECT_EQ(b.Screens()[b.Screens().size() - 2], "frmMesasAbertas") << "the list beneath";
    WithModule(b, [&](TUniMainModule& dm) {
      EXPECT_EQ(dm.iCodMesa, c.mesa);
      EXPECT_EQ(dm.iNumeroMesa, c.mesa);
      EXPECT_EQ(dm.iCodCliente, c.cdclie) << c.mesa;
      EXPECT_EQ(dm.iNomeCliente, c.nome);
      EXPECT_FALSE(frmExtrato().Modal());
    });
    b.Tap("Fechar");
  }
}

}  // namespace

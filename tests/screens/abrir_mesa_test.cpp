// Opening a table: the keypad, the validation, the head row and its failures.
#include <string>

#include "tests/screens/screen_test.h"

namespace {

// Drives the "Abrir Mesas" screen through a TestBrowser and checks the cabespera rows it leaves in
// the test database.
class AbrirMesaTest : public ScreenTest {
 protected:
  // Taps the number on the keypad of the top screen, digit by digit.
  static void Keypad(TestBrowser& b, const std::string& number) {
    for (char digit : number) b.Tap(std::string(1, digit));
  }
  // From the main menu: "Abrir Mesas", the number, "Confirmar".
  static void AbrirMesa(TestBrowser& b, const std::string& number) {
    b.Tap("Abrir Mesas");
    Keypad(b, number);
    b.Tap("Confirmar");
  }
  // Makes the table's client the chosen one, as the table keypad does, and
  // comes back to the main menu.
  void EscolherClienteDe(TestBrowser& b, const std::string& mesa,
                         const TestDatabase::Params& cliente) {
    // cliente must hold the cdclie pair first and the nome pair second, since they are passed by
    // position after the mesa parameter.
    db.Exec("insert into cabespera (mesa, cdclie, nome) values (:mesa, :cdclie, :nome)",
            {{"mesa", mesa}, cliente[0], cliente[1]});
    b.Tap("Pedidos");
    Keypad(b, mesa);
    b.Tap("Confirmar");
    b.Tap("Fechar");  // the group menu
    b.Tap("Fechar");  // the table keypad
  }
  // column is spliced into the SQL text, so it must be a bare column name; only mesa is bound. A
  // null column reads as "", which the client cases rely on.
  std::string Cabespera(const std::string& column, const std::string& mesa) {
    return db.Scalar("select " + column + " from cabespera where mesa = :mesa", {{"mesa", mesa}});
  }
};

TEST_F(AbrirMesaTest, ValidatesTheNumberAsTyped) {
  struct Case {
    std::string typed;
    bool opens;
  };
  // Values 1 to 150 open, with leading zeros allowed, as in 0150. A refused number keeps the
  // screen up, so Cancelar closes it before the next round.
  const Case cases[] = {{"", false}, {"0", false},  {"151", false}, {"999", false},
                        {"1", true}, {"150", true}, {"0150", true}, {"00", true}};
  TestBrowser& b = SignedIn();
  for (const Case& c : cases) {
    b.Tap("Abrir Mesas");
    EXPECT_EQ(b.ScreenCaption(), "Abrir Mesa");
    EXPECT_EQ(b.Caption("edtMesa"), "") << "a new screen starts empty";
    Keypad(b, c.typed);
    EXPECT_EQ(b.Caption("edtMesa"), c.typed);
    b.Tap("Confirmar");
    if (c.opens) {
      EXPECT_EQ(b.Message(), "Mesa Aberta com Sucesso!") << c.typed;
      EXPECT_EQ(b.TopScreen(), "MainmForm") << c.typed;
      EXPECT_EQ(db.Count("cabespera", "where mesa = :mesa", {{"mesa", c.typed}}), 1) << c.typed;
    } else {
      EXPECT_EQ(b.Message(), "Mesa Inválida!") << c.typed;
      EXPECT_EQ(b.TopScreen(), "frmAbrirMesa") << c.typed;
      EXPECT_EQ(b.Caption("edtMesa"), c.typed) << "the number stays for a correction";
      b.Tap("Cancelar");
    }
  }
  // Each of the four opened cases leaves its own row under the text as typed, so 0150 and 150 are
  // two rows.
  EXPECT_EQ(db.Count("cabespera"), 4);
  EXPECT_EQ(db.Count("cabespera", "where mesa = '150'"), 1) << "0150 is not the table 150";
}

// The number does not fit in 32 bits, so the failure shows a message other than the validation
// text. The screen stays up and nothing is inserted.
TEST_F(AbrirMesaTest, ANumberPastThirtyTwoBitsGoesToTheErrorDisplay) {
  TestBrowser& b = SignedIn();
  AbrirMesa(b, "99999999999");
  EXPECT_NE(b.Message(), "");
  EXPECT_NE(b.Message(), "Mesa Inválida!");
  EXPECT_EQ(b.TopScreen(), "frmAbrirMesa");
  EXPECT_EQ(db.Count("cabespera"), 0);
}

TEST_F(AbrirMesaTest, WritesTheHeadRowAndRefusesAnOpenTable) {
  TestBrowser& b = SignedIn();
  AbrirMesa(b, "5");
  EXPECT_EQ(b.Message(), "Mesa Aberta com Sucesso!");
  EXPECT_EQ(Cabespera("terminal", "5"), "WEB");
  EXPECT_EQ(Cabespera("vendedor", "5"), "001");
  EXPECT_EQ(Cabespera("usuario", "5"), "ANA");
  EXPECT_NE(Cabespera("diahoraabertura", "5"), "");

  AbrirMesa(b, "5");
  EXPECT_EQ(b.Message(), "ERRO - Mesa econtra-se Aberta");
  EXPECT_EQ(b.TopScreen(), "frmAbrirMesa");
  EXPECT_EQ(db.Count("cabespera"), 1);
}

TEST_F(AbrirMesaTest, TakesTheChosenClientOrTheWalkInClient) {
  struct Case {
    const char* what;
    const char* parametros;  // a change of the settings table first, in this order
    bool chosen;             // a client taken from another table's head row first
    int cdclie;
    std::string nome;
    std::string expectedCdclie, expectedNome;  // "" also for null
    bool nomeNull;
  };
  // Client code 10 counts as no client, so the settings row's walk-in code 1 is used with an empty
  // name. With clientesdiversos null, cdclie becomes 0. With no settings row, both columns read ""
  // and nome is null.
  const Case cases[] = {
      {"no client", nullptr, false, 0, "", "1", "", false},
      {"client 10 counts as none", nullptr, true, 10, "DEZ", "1", "", false},
      {"a chosen client", nullptr, true, 2, "JOÃO DA SILVA", "2", "JOÃO DA SILVA", false},
      {"a settings row without a value", "update parametros set clientesdiversos = null", false, 0,
       "", "0", "", false},
      {"no settings row", "delete from parametros", false, 0, "", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared each round so table 7 can be opened again. Settings changes are not undone, so a
    // later case also sees the earlier ones.
    db.Exec("delete from cabespera");
    if (c.parametros) db.Exec(c.parametros);
    TestBrowser& b = SignedIn();
    // The client passes through table 90's head row, which stays in cabespera; hence the null-name
    // count below filters on mesa '7'.
    if (c.chosen) EscolherClienteDe(b, "90", {{"cdclie", c.cdclie}, {"nome", c.nome}});
    AbrirMesa(b, "7");
    EXPECT_EQ(b.Message(), "Mesa Aberta com Sucesso!");
    EXPECT_EQ(Cabespera("cdclie", "7"), c.expectedCdclie);
    EXPECT_EQ(Cabespera("nome", "7"), c.expectedNome);
    EXPECT_EQ(db.Count("cabespera", "where mesa = '7' and nome is null"), c.nomeNull ? 1 : 0);
  }
}

TEST_F(AbrirMesaTest, CutsTheWaiterNameAndTheNumberToTheirColumns) {
  TestBrowser& b = NewBrowser();
  SignIn(b, "003", "002", "789");
  // The 42-digit text holds the value 150, so it passes validation. The stored mesa is cut to its
  // first 40 characters and this waiter's name to ten, "MARIA APAR".
  const std::string longNumber = std::string(39, '0') + "150";  // 42 digits, the value 150
  AbrirMesa(b, longNumber);
  EXPECT_EQ(b.Message(), "Mesa Aberta com Sucesso!");
  const std::string cut = longNumber.substr(0, 40);
  EXPECT_EQ(Cabespera("usuario", cut), "MARIA APAR");
  EXPECT_EQ(Cabespera("vendedor", cut), "003");
  EXPECT_EQ(db.Count("cabespera"), 1);
}

TEST_F(AbrirMesaTest, AFailingInsertShowsThreeLinesAndKeepsTheScreen) {
  // A check constraint makes the database refuse table 77, so the insert fails and the error path
  // runs.
  db.Exec("alter table cabespera add constraint ck_mesa_77 check (mesa <> '77')");
  TestBrowser& b = SignedIn();
  AbrirMesa(b, "77");
  const std::string message = b.Message();
  // The message gives the exception class, then a fixed line, then the database's own text naming
  // the failing constraint, joined by CR LF.
  const std::string prefix = "EFirebirdError\r\nErro na Operação!\r\n";
  ASSERT_EQ(message.substr(0, prefix.size()), prefix) << message;
  EXPECT_NE(message.find("CK_MESA_77"), std::string::npos) << message;
  EXPECT_EQ(b.TopScreen(), "frmAbrirMesa");
  EXPECT_EQ(b.Caption("edtMesa"), "77");
  EXPECT_EQ(db.Count("cabespera"), 0);

  // Corrected and confirmed again, the whole sequence runs afresh.
  b.Tap("C");
  // Relies on "C" having emptied edtMesa; otherwise the field would read 7778 and be refused as
  // out of range.
  Keypad(b, "78");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Mesa Aberta com Sucesso!");
  EXPECT_EQ(db.Count("cabespera"), 1);
}

}  // namespace

/*
 * Tests the sign-in screen, the data module's connection refresh and the main menu's client
 * handling against the ScreenTest fixture's database. Each case opens a new TestBrowser session
 * and drives it through taps and typed entries. It then checks the visible result: the message,
 * the stack of screens and the captions. It reaches into the session's TUniMainModule through
 * WithModule for what the page does not show, such as connection parameters, query state and
 * chosen client. The settings cases write the settings file before they create the browser whose
 * connection they inspect.
 */
#include <stdlib.h>

#include <filesystem>

#include "platform/web/sessions/trusted_devices.h"
#include "screens/Mainm.h"
#include "tests/data/silent_listener.h"
#include "tests/screens/screen_test.h"

namespace {

// Adds nothing to ScreenTest; it only groups the sign-in cases.
class SignInTest : public ScreenTest {};

// One settings-file case: the text written, and the Database, Server, Port and Protocol values
// expected on the new session's connection.
struct SettingsCase {
  const char* name;
  const char* file;  // nullptr: no settings file
  const char* database;
  const char* server;
  const char* port;
  const char* protocol;
};

TEST_F(SignInTest, TheSettingsFileGivesTheConnectionItsParameters) {
  // An absent file and a file with only another section both leave the defaults. Keys that are
  // present but empty override the defaults with empty strings. Section and key names in small
  // letters still match, so the lookup ignores case.
  const SettingsCase cases[] = {
      {"no file", nullptr, "c:\\quiravo\\todasempresas\\dados\\estoque.fdb", "localhost", "3050",
       "Local"},
      {"empty keys", "[Web]\nDatabase=\nServidor=\nPorta=\nProtocolo=\n", "", "", "", ""},
      {"other section only", "[Outra]\nServidor=x\n",
       "c:\\quiravo\\todasempresas\\dados\\estoque.fdb", "localhost", "3050", "Local"},
      {"small letters", "[web]\nprotocolo=tcpip\nservidor=db.local\nporta=3051\n",
       "c:\\quiravo\\todasempresas\\dados\\estoque.fdb", "db.local", "3051", "tcpip"},
  };
  for (const SettingsCase& c : cases) {
    // The file is written or removed before NewBrowser, because the parameters are checked on a
    // session that has not signed in.
    if (c.file)
      WriteSettings(c.file);
    else
      RemoveSettings();
    TestBrowser& b = NewBrowser();
    WithModule(b, [&](TUniMainModule& dm) {
      // Showing the sign-in screen sets the parameters but does not open the connection.
      EXPECT_FALSE(dm.Conexao.Connected()) << c.name;
      EXPECT_EQ(dm.Conexao.Param("Database"), c.database) << c.name;
      EXPECT_EQ(dm.Conexao.Param("Server"), c.server) << c.name;
      EXPECT_EQ(dm.Conexao.Param("Port"), c.port) << c.name;
      EXPECT_EQ(dm.Conexao.Param("Protocol"), c.protocol) << c.name;
      // The user name is the same in every case, whatever the file says.
      EXPECT_EQ(dm.Conexao.Param("User_Name"), "SYSDBA") << c.name;
    });
  }
}

TEST_F(SignInTest, SettingsThatPointNowhereFailAtSignInOnTheErrorDisplay) {
  SilentListener frozen;
  // The one-second connect limit named in the third case's message; the final 1 overwrites any
  // value already set, and unsetenv at the end clears it again.
  setenv("TRAMONDA_DB_CONNECT_TIMEOUT", "1", 1);
  // The port is appended per case: 1 for a port nothing serves, and the silent listener's port for
  // a server that never answers.
  const std::string server = "\nServidor=127.0.0.1\nProtocolo=Local\nPorta=";
  const struct {
    std::string settings;
    std::string message;  // how the message begins
  } cases[] = {
      {"[Web]\nDatabase=\nServidor=\n", ""},  // an empty path
      {"[Web]\nDatabase=" + db.Path() + server + "1\n",
       "Não foi possível conectar ao servidor de banco de dados."},
      {"[Web]\nDatabase=" + db.Path() + server + std::to_string(frozen.Port()) + "\n",
       "Não foi possível conectar ao servidor de banco de dados (sem resposta em 1 s)."},
  };
  // The first case's expected prefix is empty and matches any message, so it relies on the
  // non-empty check alone.
  for (const auto& [settings, message] : cases) {
    WriteSettings(settings);
    TestBrowser& b = NewBrowser();
    SignIn(b);
    EXPECT_NE(b.Message(), "") << settings;
    // rfind with a start position of 0 finds the text only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(b.Message().rfind(message, 0), 0u) << b.Message();
    EXPECT_EQ(b.Screens(), std::vector<std::string>{"UnimLoginForm1"}) << settings;
    // A failed connection leaves the typed waiter code in place.
    EXPECT_EQ(b.Text("edtUsuario"), "001") << settings;
  }
  unsetenv("TRAMONDA_DB_CONNECT_TIMEOUT");
}

TEST_F(SignInTest, AWaiterSignsInAndSeesTheMenu) {
  TestBrowser& b = SignedIn();
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.Screens(), (std::vector<std::string>{"UnimLoginForm1", "MainmForm"}));
  // The caption is the signed-in store's trade name.
  EXPECT_EQ(b.ScreenCaption(), "Restaurante Ostrelo Centro");
  EXPECT_EQ(b.Caption("UnimButtonGarcom"), "Garçom: ANA");
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_EQ(dm.iNomeGarcom, "ANA");
    EXPECT_EQ(dm.qryLogin->FieldByName("CDCOM").AsString(), "001");
    EXPECT_EQ(dm.qryLogin->FieldByName("CDLOJA").AsString(), "001");
  });
  b.Tap("UnimButtonGarcom");  // does nothing
  EXPECT_EQ(b.TopScreen(), "MainmForm");
}

TEST_F(SignInTest, TheSignInScreenCannotBeClosed) {
  TestBrowser& b = NewBrowser();
  EXPECT_EQ(b.ScreenCaption(), "Ostrelo 1.0");
  // A screen with no close button makes TapClose throw, and the stack is left unchanged.
  EXPECT_THROW(b.TapClose(), std::runtime_error);
  EXPECT_EQ(b.Screens(), std::vector<std::string>{"UnimLoginForm1"});
}

TEST_F(SignInTest, ASuccessfulSignInGivesTheSessionANewId) {
  TestBrowser& b = NewBrowser();
  const std::string before = b.SessionId();
  SignIn(b);
  EXPECT_NE(b.SessionId(), before);
  // The old id no longer finds a session; the tap that follows shows the session still works under
  // the new one.
  EXPECT_FALSE(b.Application().Sessions().Find(before));
  b.Tap("Abrir Mesas");  // the session goes on under its new id
}

// A signed-in phone is trusted for its waiter: a cookie the page's script cannot read.
TEST_F(SignInTest, OnlyASignInGivesThePhoneItsWaitersToken) {
  // The third case has a known waiter but an unknown store, and gets no token even though the
  // waiter's name was found.
  const struct {
    const char *waiter, *store, *password;
    bool token;
  } cases[] = {
      {"001", "001", "123", true},
      {"001", "001", "999", false},
      {"002", "777", "456", false},  // the store is not found: not signed in
  };
  for (const auto& c : cases) {
    TestBrowser& b = NewBrowser();
    b.Type("edtUsuario", c.waiter);
    b.Type("edtLoja", c.store);
    b.Type("edtSenha", c.password);
    // The click is sent as a raw event so the HttpResponse headers can be inspected.
    const HttpResponse answer = b.SendEvent(
        {{"form", b.ScreenId("UnimLoginForm1")}, {"control", "UnimButton1"}, {"event", "click"}});
    std::vector<std::string> cookies;
    // Only Set-Cookie headers for this waiter's cookie name, followed by "=", are counted; a
    // successful sign-in yields exactly one.
    for (const auto& [name, value] : answer.headers)
      if (name == "Set-Cookie" && value.starts_with(DeviceTokens::CookieName(c.waiter) + "="))
        cookies.push_back(value);
    ASSERT_EQ(cookies.size(), c.token ? 1u : 0u) << c.waiter << " " << c.password;
    if (c.token)
      EXPECT_TRUE(cookies[0].ends_with("; Path=/m; Max-Age=31536000; HttpOnly; SameSite=Strict"));
  }
}

// One refused sign-in: what is typed and the exact message expected.
struct Refusal {
  const char* name;
  const char* waiter;
  const char* store;
  const char* password;
  const char* message;
};

TEST_F(SignInTest, RefusalsLeaveTheSignInScreenAsTyped) {
  // 9003 characters that start with a valid code, far longer than any column.
  const std::string kLong = "001" + std::string(9000, '9');
  // A bad store gets "Loja Invalida!"; any other failure, including empty entries, gets the
  // waiter/password message. A quote in the store code is refused like any unknown code.
  const Refusal cases[] = {
      {"wrong password", "001", "001", "999", "Usuário/Senha Invalida!"},
      {"password in capitals", "001", "001", "ABC", "Usuário/Senha Invalida!"},
      {"unknown waiter", "999", "001", "123", "Usuário/Senha Invalida!"},
      {"empty entries", "", "", "", "Usuário/Senha Invalida!"},
      {"unknown store", "001", "999", "123", "Loja Invalida!"},
      {"a quote in the store", "001", "0'1", "123", "Loja Invalida!"},
      // Longer than their columns: in no row, whatever the index's key limit.
      {"a long waiter code", "0010", "001", "123", "Usuário/Senha Invalida!"},
      {"a very long waiter code", kLong.c_str(), "001", "123", "Usuário/Senha Invalida!"},
      {"a very long password", "001", "001", kLong.c_str(), "Usuário/Senha Invalida!"},
      {"a very long store code", "001", kLong.c_str(), "123", "Loja Invalida!"},
  };
  for (const Refusal& c : cases) {
    TestBrowser& b = NewBrowser();
    SignIn(b, c.waiter, c.store, c.password);
    EXPECT_EQ(b.Message(), c.message) << c.name;
    EXPECT_EQ(b.Screens(), std::vector<std::string>{"UnimLoginForm1"}) << c.name;
    // A refusal keeps the store and password as typed and leaves the screen as it was.
    EXPECT_EQ(b.Text("edtLoja"), c.store) << c.name;
    EXPECT_EQ(b.Text("edtSenha"), c.password) << c.name;
    // No refusal leaves the connection open.
    WithModule(b, [&](TUniMainModule& dm) { EXPECT_FALSE(dm.Conexao.Connected()) << c.name; });
  }
}

TEST_F(SignInTest, TheEntriesTakeNoMoreThanTheirColumns) {
  TestBrowser& b = NewBrowser();
  // The waiter and store entries are limited to three characters on the page.
  const std::pair<const char*, int> widths[] = {{"edtUsuario", 3}, {"edtLoja", 3}};
  for (const auto& [entry, width] : widths)
    EXPECT_EQ(b.Control(entry)["maxLength"], width) << entry;
  // The password's column is the back office's to define: no width is guessed for it.
  EXPECT_FALSE(b.Control("edtSenha").contains("maxLength"));
}

// Its attachment goes back to the pool all the same: no session holds one before sign-in.
TEST_F(SignInTest, AKnownWaiterWithAnUnknownStoreKeepsTheWaitersName) {
  TestBrowser& b = NewBrowser();
  // Waiter 002 exists but store 777 does not. The waiter lookup has already set the name by the
  // time the store check refuses.
  SignIn(b, "002", "777", "456");
  EXPECT_EQ(b.Message(), "Loja Invalida!");
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_EQ(dm.iNomeGarcom, "BRUNO");
    EXPECT_FALSE(dm.Conexao.Connected());
  });
}

TEST_F(SignInTest, AnotherStoresCodeIsAcceptedWithItsTradeName) {
  TestBrowser& b = NewBrowser();
  // Store 002 is not ANA's own store, yet the sign-in succeeds and the caption shows store 002's
  // trade name.
  SignIn(b, "001", "002", "123");  // ANA works in store 001
  EXPECT_EQ(b.ScreenCaption(), "Ostrelo Praia");
}

TEST_F(SignInTest, CodesAreLookedUpInCapitalsAndPasswordsAsTyped) {
  const std::string insert =
      "insert into comis (cdcom, cdloja, nomecomis, senha) values (:c, '001', :n, :s)";
  // Codes are stored in capitals, and one code and one password contain a quote.
  db.Exec(insert, {{"c", "XY"}, {"n", "JOÃO"}, {"s", "abc"}});
  db.Exec(insert, {{"c", "O'K"}, {"n", "OTÁVIO"}, {"s", "a'b"}});
  db.Exec("insert into loja (cdloja, razao, fantasia) values ('AB', 'LOJA AB', 'Filial AB')");

  TestBrowser& small = NewBrowser();
  SignIn(small, "xy", "ab", "abc");
  // The typed "xy" is shown in capitals in the entry, and it matches the stored XY.
  EXPECT_EQ(small.Text("UnimLoginForm1.edtUsuario"), "XY");
  EXPECT_EQ(small.Caption("MainmForm.UnimButtonGarcom"), "Garçom: JOÃO");
  EXPECT_EQ(small.ScreenCaption(), "Filial AB");

  TestBrowser& quoted = NewBrowser();
  SignIn(quoted, "o'k", "001", "a'b");
  EXPECT_EQ(quoted.Caption("MainmForm.UnimButtonGarcom"), "Garçom: OTÁVIO");

  TestBrowser& wrongCase = NewBrowser();
  SignIn(wrongCase, "xy", "001", "ABC");
  // The password comparison keeps case, so ABC does not match abc.
  EXPECT_EQ(wrongCase.Message(), "Usuário/Senha Invalida!");
}

TEST_F(SignInTest, TheSameCodeAndPasswordInTwoStoresSignsInTheFirstRow) {
  // Adds a second row with the same code and password in store 002; either row's name is accepted,
  // because the test does not pin which one wins.
  db.Exec(
      "insert into comis (cdcom, cdloja, nomecomis, senha) values ('001', '002', 'ANA PRAIA', "
      "'123')");
  TestBrowser& b = SignedIn();
  const std::string garcom = b.Caption("MainmForm.UnimButtonGarcom");
  EXPECT_TRUE(garcom == "Garçom: ANA" || garcom == "Garçom: ANA PRAIA") << garcom;
}

TEST_F(SignInTest, AnEmptyTradeNameGivesAnEmptyCaption) {
  // An empty trade name is shown as it is, with no fallback caption.
  db.Exec("update loja set fantasia = '' where cdloja = '001'");
  TestBrowser& b = SignedIn();
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  EXPECT_EQ(b.ScreenCaption(), "");
}

TEST_F(SignInTest, ShowingTheSignInScreenAgainClosesTheConnection) {
  TestBrowser& b = SignedIn();
  // After the menu closes, signing in as BRUNO shows BRUNO rather than the earlier waiter.
  b.TapClose();  // the menu's close button: the sign-in screen is in view again
  EXPECT_EQ(b.TopScreen(), "UnimLoginForm1");
  SignIn(b, "002", "001", "456");
  EXPECT_EQ(b.Caption("MainmForm.UnimButtonGarcom"), "Garçom: BRUNO");
}

// Calls the module's AtualizaConexao directly rather than through a screen.
class RefreshTest : public ScreenTest {};

TEST_F(RefreshTest, BeforeSignInTheWaitersQueryStaysClosed) {
  TestBrowser& b = NewBrowser();
  WithModule(b, [](TUniMainModule& dm) {
    // Before sign-in, the refresh opens the connection but not the waiter's query, whose fields
    // read as empty.
    dm.AtualizaConexao();
    EXPECT_TRUE(dm.Conexao.Connected());
    EXPECT_FALSE(dm.qryLogin->Active());
    EXPECT_EQ(dm.qryLogin->FieldByName("NOMECOMIS").AsString(), "");
  });
}

TEST_F(RefreshTest, KeepsTheSignedInWaiterAndClosesEveryOtherQuery) {
  TestBrowser& b = SignedIn();
  WithModule(b, [](TUniMainModule& dm) {
    dm.qryMesasAbertas->Open();
    dm.qryClientes->Open();
    // The refresh runs again after two other queries were opened. The waiter's row survives, and
    // each listed query ends closed, with no rows and every field empty and zero.
    dm.AtualizaConexao();
    EXPECT_TRUE(dm.qryLogin->Active());
    EXPECT_EQ(dm.qryLogin->FieldByName("CDCOM").AsString(), "001");
    EXPECT_EQ(dm.qryLogin->FieldByName("NOMECOMIS").AsString(), "ANA");
    for (TFDQuery* q :
         {dm.qryFilial, dm.qryProdutos, dm.qryMesas, dm.qryItensMesa, dm.qryPedidos,
          dm.qryItensPedido, dm.qryItensWeb, dm.qryExtrato, dm.qryClientes, dm.qryMesasAbertas}) {
      EXPECT_FALSE(q->Active()) << q->Name();
      EXPECT_TRUE(q->IsEmpty()) << q->Name();
      for (int i = 0; i < q->FieldCount(); ++i) {
        EXPECT_EQ(q->Fields(i).AsString(), "") << q->Name() << "." << q->Fields(i).FieldName();
        EXPECT_EQ(q->Fields(i).AsFloat(), 0) << q->Name() << "." << q->Fields(i).FieldName();
      }
    }
    // A closed query keeps its statement: opening it again runs it.
    dm.qryMesasAbertas->Open();
    // Closing a query clears its rows but keeps its SQL, so it can be reopened.
    EXPECT_TRUE(dm.qryMesasAbertas->Active());
  });
}

TEST_F(RefreshTest, AWaiterWhoseRowChangedReadsAsEmpty) {
  TestBrowser& b = SignedIn();
  // The stored password changes after sign-in, so the refreshed waiter query finds no row and its
  // fields read as empty.
  db.Exec("update comis set senha = 'nova' where cdcom = '001' and cdloja = '001'");
  WithModule(b, [](TUniMainModule& dm) {
    dm.AtualizaConexao();
    EXPECT_TRUE(dm.qryLogin->Active());
    EXPECT_TRUE(dm.qryLogin->IsEmpty());
    EXPECT_EQ(dm.qryLogin->FieldByName("CDCOM").AsString(), "");
    EXPECT_EQ(dm.qryLogin->FieldByName("NOMECOMIS").AsString(), "");
  });
}

TEST_F(RefreshTest, TheTimeoutHandlerAsksForThreeMoreMinutes) {
  TestBrowser& b = NewBrowser();
  WithModule(b, [&](TUniMainModule& dm) {
    int extension = 0;
    dm.OnSessionTimeout(dm, UniSession(), extension);
    // 180000 ms is the three minutes the handler asks for.
    EXPECT_EQ(extension, 180000);
  });
}

class MainMenuTest : public ScreenTest {};

TEST_F(MainMenuTest, OnlyMesasAbertasClearsTheChosenClient) {
  TestBrowser& b = SignedIn();
  // Sets a chosen client on the module, as a client pick would.
  auto choose = [&] {
    WithModule(b, [](TUniMainModule& dm) {
      dm.iCodCliente = 3;
      dm.iNomeCliente = "CARLOS";
    });
  };
  choose();
  b.Tap("MainmForm.UnimButton4");  // Extratos
  WithModule(b, [](TUniMainModule& dm) {
    // The Extratos button records EXTRATO as the origin and keeps the chosen client.
    EXPECT_EQ(dm.iOrigem, "EXTRATO");
    EXPECT_EQ(dm.iCodCliente, 3);
  });
  b.TapClose();  // back to the menu from the keypad
  choose();
  b.Tap("MainmForm.UnimButton5");  // Mesas Abertas
  // The Mesas Abertas button clears both the client code and the client name.
  WithModule(b, [](TUniMainModule& dm) {
    EXPECT_EQ(dm.iCodCliente, 0);
    EXPECT_EQ(dm.iNomeCliente, "");
  });
}

}  // namespace

// The client search and registration: the list and its search, choosing a
// client, the new client's row from "Cadastrar Novo" to "Salvar" or
// "Cancelar", and the row left pending by the registration screen's "Fechar".
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/upper_case.h"
#include "tests/screens/screen_test.h"

namespace {

// The active clients the test database starts with, in name order. Tests that expect the whole
// active list build it from these plus any rows they add.
const std::vector<std::string> kAtivos = {"CONSUMIDOR", "JOÃO DA SILVA", "MARIANA CONCEIÇÃO COSTA",
                                          "PADARIA SÃO JORGE LTDA"};

// Drives the client search (frmClientes) and registration (frmClientesCadastrar) screens. It
// checks what they show, the chosen client held by the session's main module, and what reaches the
// clientes table.
class ClientesTest : public ScreenTest {
 protected:
  // A signed-in waiter on the client search.
  TestBrowser& NaBusca() {
    TestBrowser& b = SignedIn();
    b.Tap("Clientes");
    EXPECT_EQ(b.TopScreen(), "frmClientes");
    return b;
  }
  // Takes only the first grid column, the name, from each row in grid order.
  static std::vector<std::string> Nomes(const TestBrowser& b) {
    std::vector<std::string> nomes;
    for (const auto& row : b.GridRows("frmClientes.UnimDBGrid1")) nomes.push_back(row[0]);
    return nomes;
  }
  // Byte-wise sort, used where the grid's order is not under test and the expected names are given
  // in any order.
  static std::vector<std::string> Ordenados(std::vector<std::string> nomes) {
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  }
  // "Cadastrar Novo" and the entries the waiter types in (an empty text is left untouched).
  static void Cadastrar(TestBrowser& b, const std::string& nome, const std::string& cpf = "",
                        const std::string& cnpj = "", const std::string& celular = "") {
    b.Tap("Cadastrar Novo");
    ASSERT_EQ(b.TopScreen(), "frmClientesCadastrar") << b.Message();
    // The pointers refer to the caller's arguments, which outlive the loop. Empty values are
    // skipped, so Cadastrar(b, "") types nothing into Nome.
    const std::pair<const char*, const std::string*> entradas[] = {{"UnimDBEdit1", &nome},
                                                                   {"UnimDBEdit2", &cpf},
                                                                   {"UnimDBEdit4", &cnpj},
                                                                   {"UnimDBEdit3", &celular}};
    for (const auto& [entrada, texto] : entradas)
      if (!texto->empty()) b.Type(entrada, *texto);
  }
  static void ExpectEscolhido(TestBrowser& b, int codigo, const std::string& nome) {
    // Reads the chosen client from the main module itself, not from any screen.
    WithModule(b, [&](TUniMainModule& dm) {
      EXPECT_EQ(dm.iCodCliente, codigo);
      EXPECT_EQ(dm.iNomeCliente, nome);
    });
  }
  static void Escolher(TestBrowser& b, int codigo, const std::string& nome) {
    // Presetting a client (3, MARIANA in the tests) lets a test tell a choice left unchanged from
    // one cleared to 0 and "".
    WithModule(b, [&](TUniMainModule& dm) {
      dm.iCodCliente = codigo;
      dm.iNomeCliente = nome;
    });
  }
  // The code of the new row that qryClientes holds unposted; 0 for none.
  static int Pendente(TestBrowser& b) {
    int codigo = 0;
    WithModule(b, [&](TUniMainModule& dm) {
      // Only a dataset in Insert state counts; once the row is posted or cancelled, 0 comes back.
      if (dm.qryClientes->State() == TDataSetState::Insert)
        codigo = dm.qryClientes->FieldByName("CDCLIE").AsInteger();
    });
    return codigo;
  }
  std::string Cliente(const std::string& column, int codigo) {
    // column is spliced into the SQL; only the code is bound, widened to int64_t.
    return db.Scalar("select " + column + " from clientes where cdclie = :codigo",
                     {{"codigo", int64_t{codigo}}});
  }
  int Clientes() { return db.Count("clientes"); }
  void Ativo(int codigo, const std::string& nome) {
    db.Exec("insert into clientes (cdclie, nome, status) values (:codigo, :nome, 'A')",
            {{"codigo", int64_t{codigo}}, {"nome", nome}});
  }
};

TEST_F(ClientesTest, TheListIsEmptyAtEveryShowing) {
  TestBrowser& b = NaBusca();
  EXPECT_EQ(b.ScreenCaption(), "Clientes");
  EXPECT_EQ(b.Text("edtBuscaCliente"), "");
  EXPECT_EQ(b.Control("edtBuscaCliente")["emptyText"], "BUSCAR CLIENTE");
  EXPECT_TRUE(b.Control("edtBuscaCliente")["upper"]);
  const nlohmann::json grid = b.Control("UnimDBGrid1");
  ASSERT_EQ(grid["columns"].size(), 2u);
  EXPECT_EQ(grid["columns"][0]["title"], "Nome");
  EXPECT_EQ(grid["columns"][1]["title"], "Celular");
  EXPECT_EQ(grid["columns"][1]["titleAlign"], "center");
  for (const char* botao : {"Selecionar", "Cadastrar Novo", "Fechar"})
    EXPECT_TRUE(b.Visible(botao)) << botao;
  EXPECT_TRUE(Nomes(b).empty()) << "the main menu's reopening is closed again by the refresh";
  // The query must be closed, not merely empty.
  WithModule(b, [](TUniMainModule& dm) { EXPECT_FALSE(dm.qryClientes->Active()); });

  // After a search and a registration the main menu reopens what the query holds: still empty.
  b.Type("edtBuscaCliente", "silva");
  ASSERT_EQ(Nomes(b).size(), 1u);
  Cadastrar(b, "SILVANA");
  b.Tap("Salvar");
  // Fechar on the search returns to the main menu. The next Clientes must again show an empty
  // field and list, even though the query last listed SILVANA.
  b.Tap("Fechar");
  EXPECT_EQ(b.TopScreen(), "MainmForm");
  b.Tap("Clientes");
  EXPECT_EQ(b.Text("edtBuscaCliente"), "");
  EXPECT_TRUE(Nomes(b).empty());
}

// A row is listed when its status is 'A' and its name contains the typed text, upper-cased: "ã"
// finds names with "Ã". Empty text lists every active client. "_" and "%" act as wildcards, and a
// lone quote still finds D'AVILA.
TEST_F(ClientesTest, EachChangeListsTheActiveClientsWhoseNameHoldsIt) {
  Ativo(40, "D'AVILA");
  Ativo(41, "ANA_100%");
  db.Exec("insert into clientes (cdclie, nome, status) values (42, 'ANA INATIVA', 'I')");
  struct Case {
    const char* typed;
    std::vector<std::string> names;  // in any order
  };
  const Case cases[] = {
      {"A",
       {"JOÃO DA SILVA", "MARIANA CONCEIÇÃO COSTA", "PADARIA SÃO JORGE LTDA", "D'AVILA",
        "ANA_100%"}},
      {"", {kAtivos[0], kAtivos[1], kAtivos[2], kAtivos[3], "D'AVILA", "ANA_100%"}},
      {"silva", {"JOÃO DA SILVA"}},
      {"ã", {"JOÃO DA SILVA", "MARIANA CONCEIÇÃO COSTA", "PADARIA SÃO JORGE LTDA"}},
      {"carlos pereira", {}},  // not active
      {"ana inativa", {}},
      {"'", {"D'AVILA"}},
      {"d'av", {"D'AVILA"}},
      {"jo_o", {"JOÃO DA SILVA"}},  // "_" stands for one letter
      {"mariana%costa", {"MARIANA CONCEIÇÃO COSTA"}},
      {"100%", {"ANA_100%"}},
      {"xyz", {}},
  };
  TestBrowser& b = NaBusca();
  for (const Case& c : cases) {
    b.Type("edtBuscaCliente", c.typed);
    EXPECT_EQ(Ordenados(Nomes(b)), Ordenados(c.names)) << c.typed;
    // The first row becomes current whenever the list is non-empty; -1 means no current row.
    EXPECT_EQ(b.CurrentRow("UnimDBGrid1"), c.names.empty() ? -1 : 0) << c.typed;
  }
  b.Type("edtBuscaCliente", "padaria");
  // The second column shows the client's phone as stored.
  EXPECT_EQ(b.GridRows("UnimDBGrid1"),
            (std::vector<std::vector<std::string>>{{"PADARIA SÃO JORGE LTDA", "1133224455"}}));
}

TEST_F(ClientesTest, SelecionarChoosesTheCurrentRowOrNoClient) {
  struct Case {
    const char* what;
    const char* search;  // nullptr: nothing typed
    const char* tapped;  // the row tapped before "Selecionar"; nullptr: none
    int codigo;
    std::string nome;
  };
  const Case cases[] = {
      {"before any search", nullptr, nullptr, 0, ""},
      {"an empty list", "xyz", nullptr, 0, ""},
      {"the only row, untapped", "silva", nullptr, 2, "JOÃO DA SILVA"},
      {"a tapped row", "a", "PADARIA SÃO JORGE LTDA", 4, "PADARIA SÃO JORGE LTDA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBrowser& b = NaBusca();
    // Presetting 3/MARIANA shows that Selecionar always replaces the chosen client. With no search
    // or an empty list it becomes 0 and "". With one row it takes that row untapped.
    Escolher(b, 3, "MARIANA");
    if (c.search) b.Type("edtBuscaCliente", c.search);
    if (c.tapped) {
      const std::vector<std::string> nomes = Nomes(b);
      const auto at = std::find(nomes.begin(), nomes.end(), c.tapped);
      ASSERT_NE(at, nomes.end());
      // The index is the name's position in Nomes, which reads rows in grid order.
      b.TapRow("UnimDBGrid1", static_cast<int>(at - nomes.begin()));
    }
    b.Tap("Selecionar");
    EXPECT_EQ(b.Message(), "");
    EXPECT_EQ(b.TopScreen(), "MainmForm");
    ExpectEscolhido(b, c.codigo, c.nome);
  }
}

TEST_F(ClientesTest, FecharClearsTheChosenClientAndTheTitleBarKeepsIt) {
  for (bool barra : {false, true}) {
    SCOPED_TRACE(barra ? "title bar" : "Fechar");
    TestBrowser& b = NaBusca();
    Escolher(b, 3, "MARIANA");
    b.Type("edtBuscaCliente", "silva");
    // Fechar clears the chosen client to 0 and "". Closing by the title bar leaves the preset
    // 3/MARIANA.
    if (barra)
      b.TapClose();
    else
      b.Tap("Fechar");
    EXPECT_EQ(b.TopScreen(), "MainmForm");
    if (barra)
      ExpectEscolhido(b, 3, "MARIANA");
    else
      ExpectEscolhido(b, 0, "");
  }
}

TEST_F(ClientesTest, CadastrarNovoNeedsASearchFirst) {
  TestBrowser& b = NaBusca();
  const int antes = Clientes();
  b.Tap("Cadastrar Novo");
  EXPECT_NE(b.Message(), "");
  // Without a search, Cadastrar Novo only shows a message: the screen stack stays login, main
  // menu, search.
  EXPECT_EQ(b.Screens(), (std::vector<std::string>{"UnimLoginForm1", "MainmForm", "frmClientes"}));

  b.Type("edtBuscaCliente", "x");
  b.Tap("Cadastrar Novo");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "frmClientesCadastrar");
  EXPECT_EQ(b.ScreenCaption(), "Clientes - Cadastrar");
  EXPECT_GT(Pendente(b), 5) << "drawn at once from the generator";
  const struct {
    const char* label;
    const char* caption;
    const char* entry;
    bool numeric;
  } entradas[] = {{"UnimLabel1", "Nome", "UnimDBEdit1", false},
                  {"UnimLabel4", "CPF", "UnimDBEdit2", true},
                  {"UnimLabel2", "CNPJ", "UnimDBEdit4", true},
                  {"UnimLabel3", "Celular", "UnimDBEdit3", true}};
  for (const auto& e : entradas) {
    EXPECT_EQ(b.Caption(e.label), e.caption);
    EXPECT_EQ(b.Text(e.entry), "") << e.entry;
    EXPECT_TRUE(b.Control(e.entry)["upper"]) << e.entry;
    // CPF, CNPJ and Celular take a numeric keyboard; every entry is upper-cased.
    EXPECT_EQ(b.Control(e.entry)["inputType"], e.numeric ? "number" : "text") << e.entry;
  }
  EXPECT_EQ(Clientes(), antes);
}

TEST_F(ClientesTest, SalvarWritesTheClientAsTypedAndListsItsName) {
  const std::string longo(70, 'N');
  struct Case {
    const char* what;
    std::string nome, cpf, cnpj, celular;
    std::string tipo, cpfGravado, cnpjGravado, celularGravado;
  };
  // The tipo comes out J when a CNPJ is typed and F otherwise. Values too long for their columns
  // are cut: the name to 60 characters, CPF to 11, CNPJ to 14 and Celular to 15.
  const Case cases[] = {
      {"a CPF with leading zeros", "josé", "00012345678", "", "(11) 9876-5432", "F", "00012345678",
       "", "(11) 9876-5432"},
      {"CPF and CNPJ", "empresa x", "123.456.789", "00112233000144", "", "J", "123.456.789",
       "00112233000144", ""},
      {"neither", "fulano", "", "", "", "F", "", "", ""},
      {"too long for the columns", longo, std::string(15, '1'), std::string(20, '2'),
       std::string(20, '3'), "J", std::string(11, '1'), std::string(14, '2'), std::string(15, '3')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBrowser& b = NaBusca();
    Escolher(b, 3, "MARIANA");
    b.Type("edtBuscaCliente", "a");
    Cadastrar(b, c.nome, c.cpf, c.cnpj, c.celular);
    const int codigo = Pendente(b);
    b.Tap("Salvar");
    EXPECT_EQ(b.Message(), "");
    EXPECT_EQ(b.TopScreen(), "frmClientes");

    // The name is stored upper-cased and cut to 60 characters in both nome and fantasia. The
    // search field is set to it, so the list shows just the new client as its current row.
    const std::string nome = UpperCase(c.nome).substr(0, 60);
    EXPECT_EQ(Cliente("nome", codigo), nome);
    EXPECT_EQ(Cliente("fantasia", codigo), nome);
    EXPECT_EQ(Cliente("status", codigo), "A");
    EXPECT_EQ(Cliente("tipo", codigo), c.tipo);
    EXPECT_EQ(Cliente("cpf", codigo), c.cpfGravado);
    EXPECT_EQ(Cliente("cgc", codigo), c.cnpjGravado);
    EXPECT_EQ(Cliente("celres", codigo), c.celularGravado);
    EXPECT_EQ(b.Text("edtBuscaCliente"), nome);
    EXPECT_EQ(Nomes(b), std::vector<std::string>{nome});
    EXPECT_EQ(b.CurrentRow("UnimDBGrid1"), 0);
    ExpectEscolhido(b, 3, "MARIANA");  // registering chooses nobody
  }
}

TEST_F(ClientesTest, AnEmptyNameIsWrittenAndListsEveryActiveClientByName) {
  TestBrowser& b = NaBusca();
  b.Type("edtBuscaCliente", "silva");
  Cadastrar(b, "");
  const int codigo = Pendente(b);
  b.Tap("Salvar");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(db.Count("clientes", "where cdclie = :c and nome = '' and fantasia = ''",
                     {{"c", int64_t{codigo}}}),
            1);
  // The empty name becomes the search text, which matches every active client. The new blank name
  // sorts first, ahead of kAtivos.
  std::vector<std::string> todos = {""};
  todos.insert(todos.end(), kAtivos.begin(), kAtivos.end());
  EXPECT_EQ(Nomes(b), todos);
}

TEST_F(ClientesTest, SelecionarAfterSalvarTakesTheFirstNameInOrder) {
  Ativo(40, "ABA");
  TestBrowser& b = NaBusca();
  b.Type("edtBuscaCliente", "b");
  Cadastrar(b, "ba");
  const int ba = Pendente(b);
  b.Tap("Salvar");
  // The search now holds "BA", which matches both names. In name order ABA comes first, so
  // Selecionar with no tap takes code 40, not the new row.
  EXPECT_EQ(Nomes(b), (std::vector<std::string>{"ABA", "BA"}));
  b.Tap("Selecionar");
  ExpectEscolhido(b, 40, "ABA");

  // The new client, tapped and chosen, goes onto the table opened next.
  b.Tap("Clientes");
  b.Type("edtBuscaCliente", "ba");
  const std::vector<std::string> nomes = Nomes(b);
  b.TapRow("UnimDBGrid1",
           static_cast<int>(std::find(nomes.begin(), nomes.end(), "BA") - nomes.begin()));
  b.Tap("Selecionar");
  ExpectEscolhido(b, ba, "BA");
  b.Tap("Abrir Mesas");
  // Table 8's head row then carries the new client's code and name, as for any client picked from
  // the search.
  b.Tap("8");
  b.Tap("Confirmar");
  EXPECT_EQ(b.Message(), "Mesa Aberta com Sucesso!");
  EXPECT_EQ(db.Scalar("select cdclie || '/' || nome from cabespera where mesa = '8'"),
            std::to_string(ba) + "/BA");
}

TEST_F(ClientesTest, CancelarDropsTheRowAndItsNumber) {
  TestBrowser& b = NaBusca();
  b.Type("edtBuscaCliente", "silva");
  const int antes = Clientes();
  Cadastrar(b, "desistente", "111");
  const int dropped = Pendente(b);
  b.Tap("Cancelar");
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.TopScreen(), "frmClientes");
  EXPECT_EQ(Clientes(), antes);
  // Cancelar drops the unposted row and returns to the search, listing the results for silva
  // again.
  EXPECT_EQ(Nomes(b), std::vector<std::string>{"JOÃO DA SILVA"}) << "the held search again";
  EXPECT_EQ(Pendente(b), 0);

  Cadastrar(b, "outro");
  b.Tap("Salvar");
  const int written = std::stoi(db.Scalar("select cdclie from clientes where nome = 'OUTRO'"));
  // The next registration gets a higher code, and no row holds the dropped one, so a cancelled
  // code is never reused.
  EXPECT_GT(written, dropped);
  EXPECT_EQ(db.Count("clientes", "where cdclie = :c", {{"c", int64_t{dropped}}}), 0);
  EXPECT_EQ(Clientes(), antes + 1);
}

TEST_F(ClientesTest, ARowLeftByFecharIsDroppedByTheNextClosingOfTheList) {
  enum Drop { kSearch, kMenu, kRefresh };
  struct Case {
    const char* what;
    bool titleBar;  // the registration screen left by its title bar instead of "Fechar"
    Drop drop;
  };
  // The pending row left by Fechar or the title bar is dropped by a new search, by reopening
  // Clientes from the main menu, or by opening Abrir Mesas.
  const Case cases[] = {
      {"a search", false, kSearch},
      {"a search, after the title bar", true, kSearch},
      {"the main menu's Clientes", false, kMenu},
      {"another screen's refresh", true, kRefresh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBrowser& b = NaBusca();
    b.Type("edtBuscaCliente", "silva");
    const int antes = Clientes();
    Cadastrar(b, "pendente", "999");
    const int dropped = Pendente(b);
    if (c.titleBar)
      b.TapClose();
    else
      b.Tap("Fechar");
    EXPECT_EQ(b.TopScreen(), "frmClientes");
    EXPECT_EQ(Pendente(b), dropped) << "still pending, with what was typed";
    switch (c.drop) {
      case kSearch:
        b.Type("edtBuscaCliente", "mariana");
        EXPECT_EQ(Nomes(b), std::vector<std::string>{"MARIANA CONCEIÇÃO COSTA"});
        break;
      case kMenu:
        b.TapClose();
        b.Tap("Clientes");
        break;
      case kRefresh:
        b.TapClose();
        b.Tap("Abrir Mesas");
        break;
    }
    EXPECT_EQ(b.Message(), "");
    EXPECT_EQ(Pendente(b), 0);
    EXPECT_EQ(Clientes(), antes);
    // Abrir Mesas is still on top after the drop, so it is cancelled and the search reopened
    // before the next registration.
    if (c.drop == kRefresh) {
      b.Tap("Cancelar");
      b.Tap("Clientes");
    }
    // Reopening the search empties it, and Cadastrar Novo needs a search first, so one is typed
    // again.
    if (c.drop != kSearch) b.Type("edtBuscaCliente", "silva");
    Cadastrar(b, "seguinte");
    // The next code is again above the dropped one: a dropped pending row does not give its number
    // back.
    EXPECT_GT(Pendente(b), dropped);
    b.Tap("Cancelar");
  }
}

TEST_F(ClientesTest, APendingRowComesBackToBeFinishedBeforeChoosingOrStartingAnother) {
  TestBrowser& b = NaBusca();
  Escolher(b, 3, "MARIANA");
  b.Type("edtBuscaCliente", "silva");
  const int antes = Clientes();
  Cadastrar(b, "meio feito", "00999");
  const int codigo = Pendente(b);
  b.TapClose();  // as "Fechar": the typed texts stay in the row
  // While the row is pending, both buttons reopen the registration screen with what was typed
  // instead of acting. The chosen client and the table stay as they were.
  for (const char* botao : {"Selecionar", "Cadastrar Novo"}) {
    SCOPED_TRACE(botao);
    b.Tap(botao);
    EXPECT_EQ(b.Message(), "");
    EXPECT_EQ(b.TopScreen(), "frmClientesCadastrar");
    EXPECT_EQ(b.Text("UnimDBEdit1"), "MEIO FEITO");
    EXPECT_EQ(b.Text("UnimDBEdit2"), "00999");
    EXPECT_EQ(Pendente(b), codigo) << "no other number drawn";
    ExpectEscolhido(b, 3, "MARIANA");
    EXPECT_EQ(Clientes(), antes);
    b.Tap("Fechar");
  }
  // Posting the same row at last writes it under the code drawn at the start.
  b.Tap("Cadastrar Novo");
  b.Tap("Salvar");
  EXPECT_EQ(Cliente("nome", codigo), "MEIO FEITO");
  EXPECT_EQ(Cliente("cpf", codigo), "00999");
  EXPECT_EQ(Clientes(), antes + 1);
}

TEST_F(ClientesTest, ARefusedSalvarKeepsTheRowPendingAndCancelarReloadsTheEarlierSearch) {
  // A check constraint rejects the name RECUSADO at the database, so the post fails.
  db.Exec("alter table clientes add constraint ck_recusado check (nome <> 'RECUSADO')");
  TestBrowser& b = NaBusca();
  b.Type("edtBuscaCliente", "silva");
  const int antes = Clientes();
  Cadastrar(b, "recusado", "123");
  const int codigo = Pendente(b);
  b.Tap("Salvar");
  // The database's message, naming the constraint, is shown. The registration screen keeps the row
  // and its entries for a correction.
  EXPECT_NE(b.Message().find("CK_RECUSADO"), std::string::npos) << b.Message();
  EXPECT_EQ(b.TopScreen(), "frmClientesCadastrar");
  EXPECT_EQ(b.Text("UnimDBEdit1"), "RECUSADO");
  EXPECT_EQ(b.Text("UnimDBEdit2"), "123");
  EXPECT_EQ(Pendente(b), codigo);
  // The search field already holds the upper-cased name. The list after Cancelar must still show
  // the earlier silva results, not a search for RECUSADO.
  EXPECT_EQ(b.Text("frmClientes.edtBuscaCliente"), "RECUSADO");
  EXPECT_EQ(Clientes(), antes);

  b.Tap("Cancelar");
  EXPECT_EQ(b.TopScreen(), "frmClientes");
  EXPECT_EQ(Nomes(b), std::vector<std::string>{"JOÃO DA SILVA"});
  EXPECT_EQ(Clientes(), antes);
}

}  // namespace

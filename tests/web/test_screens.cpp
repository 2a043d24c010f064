/*
 * Builds the test application's session module and screens for driving the web layer. Each session
 * gets a fresh TTestMainModule whose create handler counts itself, can delay the first page or
 * block on a knob, and opens a database connection and items query only when
 * TestKnobs::databasePath is set. The forms reach one another through SessionForm<...>(): login
 * shows the menu, and the menu shows the modal dialog and the data screen. The data screen edits
 * the module's query through TestModule(). TestRegistrations and TestSettings hand all this to the
 * server.
 */
#include "tests/web/test_screens.h"

#include <stdexcept>
#include <thread>

TTestMainModule::TTestMainModule() {
  OnCreate = [this] {
    ++TestKnobs::created;
    UniSession().DelayFirstPage(std::chrono::milliseconds(TestKnobs::createWaitMs.load()));
    while (TestKnobs::holdCreate) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Without a path the module has no Conexao or qryItens, so the Dados button and TTestData need
    // a path set first.
    if (TestKnobs::databasePath.empty()) return;
    Conexao = std::make_unique<TFDConnection>();
    Conexao->Param("DriverID", "FB");
    Conexao->Param("Database", TestKnobs::databasePath);
    Conexao->Param("User_Name", "SYSDBA");
    qryItens = std::make_unique<TFDQuery>(*Conexao, "qryItens");
    qryItens->SQL("select * from itens order by codigo");
    qryItens->UpdateTable("ITENS", "CODIGO");
  };
  OnSessionTimeout = [](TUniGUIMainModule&, TUniSession&, int& extension) {
    ++TestKnobs::timeouts;
    // Each timeout hands back the current knob value as the extension and bumps the counter, so a
    // test can count and steer timeouts.
    extension = TestKnobs::extensionMs;
  };
}

// The cast relies on the session's module having been built by TestRegistrations, and needs a
// current session.
TTestMainModule& TestModule() { return static_cast<TTestMainModule&>(UniSession().MainModule()); }

TTestLogin::TTestLogin(TUniSession& session) : TUnimLoginForm(session) {
  Caption("Teste 1.0");
  imgLogo = new TUnimImage(this, "imgLogo");
  imgLogo->Url("/files/logo-que-falta.png");
  imgLogo->Center(true);
  edtUsuario = new TUnimEdit(this, "edtUsuario");
  edtUsuario->CharCase(ecUpperCase);
  edtUsuario->EmptyText("CÓDIGO GARÇOM");
  edtSenha = new TUnimEdit(this, "edtSenha");
  edtSenha->PasswordChar('#');
  edtSenha->EmptyText("SENHA");
  btEntrar = new TUnimButton(this, "btEntrar");
  btEntrar->Caption("Entrar");
  btEntrar->OnClick = [this] {
    UniSession().RenewSessionId();
    ShowMessage("Olá, " + edtUsuario->Text() + " (" + edtSenha->Text() + ")");
  };
  btMenu = new TUnimButton(this, "btMenu");
  btMenu->Caption("Menu");
  btMenu->OnClick = [] { SessionForm<TTestMenu>().Show(); };
  btFalhar = new TUnimButton(this, "btFalhar");
  btFalhar->Caption("Falhar");
  btFalhar->OnClick = [this] {
    btFalhar->Caption("Falhou");  // changed before the failure: stays changed
    throw std::runtime_error("Falha de teste");
  };
  btOculto = new TUnimButton(this, "btOculto");
  btOculto->Caption("Oculto");
  // The hidden and disabled buttons keep handlers whose messages would reveal a click that should
  // not have run.
  btOculto->Visible(false);
  btOculto->OnClick = [] { ShowMessage("oculto correu"); };
  btDesligado = new TUnimButton(this, "btDesligado");
  btDesligado->Caption("Desligado");
  btDesligado->Enabled(false);
  btDesligado->OnClick = [] { ShowMessage("desligado correu"); };
  // No OnClick is set, for testing a click that has nothing to run.
  btNada = new TUnimButton(this, "btNada");
  btNada->Caption("Nada");
}

TTestMenu::TTestMenu(TUniSession& session) : TUnimForm(session) {
  Caption("Menu de Teste");
  CloseButton.ShowIcon = false;
  lblMostrada = new TUnimLabel(this, "lblMostrada");
  lblResposta = new TUnimLabel(this, "lblResposta");
  btModal = new TUnimButton(this, "btModal");
  btModal->Caption("Modal");
  btModal->OnClick = [] { SessionForm<TTestDialog>().ShowModal(); };
  btDeNovo = new TUnimButton(this, "btDeNovo");
  btDeNovo->Caption("De novo");
  // Showing an already open form re-runs OnShow if the framework fires it, so the label would go
  // from "Mostrada 1" to "Mostrada 2".
  btDeNovo->OnClick = [this] { Show(); };
  btFechar = new TUnimButton(this, "btFechar");
  btFechar->Caption("Fechar");
  btFechar->OnClick = [this] { Close(); };
  btPerguntar = new TUnimButton(this, "btPerguntar");
  btPerguntar->Caption("Perguntar");
  btPerguntar->OnClick = [this] {
    // The answer arrives later in the callback; mrYes gives "sim", any other result gives "não".
    MessageDlg("Confirma?", mtConfirmation, {mbYes, mbNo},
               [this](int result) { lblResposta->Caption(result == mrYes ? "sim" : "não"); });
  };
  btSairPerguntando = new TUnimButton(this, "btSairPerguntando");
  btSairPerguntando->Caption("Sair perguntando");
  btSairPerguntando->OnClick = [this] {
    // Calls the question handler directly and closes in the same handler, right after the question
    // is asked.
    btPerguntar->OnClick();
    Close();
  };
  btDuas = new TUnimButton(this, "btDuas");
  btDuas->Caption("Duas");
  btDuas->OnClick = [] {
    ShowMessage("Primeira");
    ShowMessage("Linha 1\r\nLinha 2");
  };
  btSessenta = new TUnimButton(this, "btSessenta");
  btSessenta->Caption("Sessenta");
  btSessenta->OnClick = [] {
    // One click queues sixty numbered messages, "Mensagem 1" through "Mensagem 60".
    for (int i = 1; i <= 60; ++i) ShowMessage("Mensagem " + std::to_string(i));
  };
  btDados = new TUnimButton(this, "btDados");
  btDados->Caption("Dados");
  btDados->OnClick = [] {
    // Closing and reopening re-runs whatever SQL the query holds, which may be the search filter
    // left by TTestData.
    TestModule().qryItens->Close();
    TestModule().qryItens->Open();
    SessionForm<TTestData>().Show();
  };
  pnTeclado = new TUnimPanel(this, "pnTeclado");
  pnTeclado->Columns(3);
  bt7 = new TUnimButton(pnTeclado, "bt7");
  bt7->Caption("7");
  // On the three-column panel bt7 takes two columns.
  bt7->ColumnSpan(2);
  // Appends to the label's text, so "Mostrada 1" becomes "Mostrada 17". The next showing resets
  // it.
  bt7->OnClick = [this] { lblMostrada->Caption(lblMostrada->Caption() + "7"); };
  // Pre-increment makes the first showing read "Mostrada 1".
  OnShow = [this] { lblMostrada->Caption("Mostrada " + std::to_string(++shows)); };
}

TTestDialog::TTestDialog(TUniSession& session) : TUnimForm(session) {
  Caption("Diálogo");
  edtBusca = new TUnimEdit(this, "edtBusca");
  edtBusca->CharCase(ecUpperCase);
  // lblBusca is created on the next line; this is safe because the handler only runs after
  // construction.
  edtBusca->OnChange = [this] { lblBusca->Caption("busca: " + edtBusca->Text()); };
  lblBusca = new TUnimLabel(this, "lblBusca");
  btAlvo = new TUnimButton(this, "btAlvo");
  btAlvo->Caption("Alvo");
  btAlvo->OnClick = [] { ShowMessage("alvo"); };
  btEsconder = new TUnimButton(this, "btEsconder");
  btEsconder->Caption("Esconder");
  btEsconder->OnClick = [this] { btAlvo->Visible(false); };
  btModalDeNovo = new TUnimButton(this, "btModalDeNovo");
  btModalDeNovo->Caption("Modal de novo");
  // Calls ShowModal on the dialog while it is already shown modally.
  btModalDeNovo->OnClick = [this] { ShowModal(); };
  btMenuAcima = new TUnimButton(this, "btMenuAcima");
  btMenuAcima->Caption("Menu acima");
  btMenuAcima->OnClick = [] { SessionForm<TTestMenu>().Show(); };
  pgPaginas = new TUnimTabPanel(this, "pgPaginas");
  tabUm = new TUnimTabSheet(pgPaginas, "tabUm");
  tabUm->Caption("Um");
  tabDois = new TUnimTabSheet(pgPaginas, "tabDois");
  tabDois->Caption("Dois");
  btNaDois = new TUnimButton(tabDois, "btNaDois");
  btNaDois->Caption("Na dois");
  // Reports the active tab's name, such as "página tabDois" once the second tab is active.
  btNaDois->OnClick = [this] { ShowMessage("página " + pgPaginas->ActivePage()->Name()); };
  OnShow = [this] { ++shows; };
}

TTestData::TTestData(TUniSession& session) : TUnimForm(session) {
  Caption("Dados");
  // The module owns the query through its unique_ptr; the grid, the edit and the handlers all
  // share this raw pointer.
  TFDQuery* itens = TestModule().qryItens.get();
  grdItens = new TUnimDBGrid(this, "grdItens");
  grdItens->DataSet(itens);
  grdItens->Striped(true);
  grdItens->CssClass("loading loading-indicator");
  grdItens->AddColumn("Código", "CODIGO").Alignment = taRightJustify;
  grdItens->AddColumn("Nome", "NOME");
  grdItens->AddColumn("Preço", "PRECO").DisplayFormat = ",0.00";
  TUnimDBGridColumn& foto = grdItens->AddColumn("Foto", "FOTO");
  foto.Picture = true;
  foto.Width = 80;
  grdItens->OnClick = [this, itens] { lblLinha->Caption(itens->FieldByName("NOME").AsString()); };
  lblLinha = new TUnimLabel(this, "lblLinha");
  edtNome = new TUnimDBEdit(this, "edtNome");
  edtNome->DataSet(itens);
  edtNome->DataField("NOME");
  edtNome->CharCase(ecUpperCase);
  btInserir = new TUnimButton(this, "btInserir");
  btInserir->Caption("Inserir");
  btInserir->OnClick = [itens] {
    itens->Insert();
    // Each insert uses key 99, so a second insert before removing the first repeats that key.
    itens->FieldByName("CODIGO").AsInteger(99);
  };
  btGravar = new TUnimButton(this, "btGravar");
  btGravar->Caption("Gravar");
  btGravar->OnClick = [itens] {
    // Reopening after the post rereads the rows in the query's order.
    itens->Post();
    itens->Close();
    itens->Open();
  };
  edtBusca = new TUnimEdit(this, "edtBusca");
  edtBusca->OnChange = [this, itens] {
    itens->Close();
    // The typed text is bound as a parameter rather than spliced in, and an empty text matches
    // every row. The query keeps this filtered SQL afterwards.
    itens->SQL(
        "select * from itens where nome like '%' || cast(:texto as varchar(8191)) || '%'"
        " order by codigo");
    itens->ParamByName("texto").AsString(edtBusca->Text());
    itens->Open();
  };
  btRemover = new TUnimButton(this, "btRemover");
  btRemover->Caption("Remover");
  btRemover->OnClick = [itens] {
    // A short-lived query on the same connection deletes by the current row's CODIGO. The list is
    // then reopened without that row.
    TFDQuery remove(*TestModule().Conexao, "remove");
    remove.SQL("delete from itens where codigo = :codigo");
    remove.ParamByName("codigo").AsInteger(itens->FieldByName("CODIGO").AsInteger());
    remove.ExecSQL();
    itens->Close();
    itens->Open();
  };
}

TRegistrations TestRegistrations() {
  TRegistrations r;
  r.mainModule = [](TUniSession&) { return std::make_unique<TTestMainModule>(); };
  // Login and main form are resolved per session through SessionForm rather than created here.
  r.loginForm = []() -> TUnimForm& { return SessionForm<TTestLogin>(); };
  r.mainForm = []() -> TUnimForm& { return SessionForm<TTestMenu>(); };
  return r;
}

WebSettings TestSettings() {
  WebSettings s;
  // Port 0 leaves the port choice to the server; test_server prints the port actually used.
  s.port = 0;
  s.title = "Ostrelo";
  s.customCss = "#loading { color: red; }";
  s.resources = DefaultResourcesFolder();
  s.logRequests = false;
  // A 50 ms manager period lets session timeouts happen quickly in tests.
  s.sessionManagerMs = 50;
  return s;
}

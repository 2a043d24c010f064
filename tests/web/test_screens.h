#pragma once
// Small screens and a session module of the tests' own, to drive the web layer.
#include <atomic>
#include <memory>
#include <string>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/web/app/registry.h"
#include "platform/web/app/web_settings.h"
#include "platform/web/toolkit/form.h"

// Knobs the tests turn before sessions start.
struct TestKnobs {
  static inline std::atomic<int> createWaitMs{0};  // the module's first page waits this long
  static inline std::atomic<bool> holdCreate{false};  // its create handler waits until cleared
  static inline std::atomic<int> extensionMs{0};   // what the timeout handler asks for
  static inline std::atomic<int> created{0};       // create handlers run
  static inline std::atomic<int> timeouts{0};      // timeout handlers run
  static inline std::string databasePath;          // when set, the module attaches to it
};

class TTestMainModule : public TUniGUIMainModule {
 public:
  TTestMainModule();
  std::unique_ptr<TFDConnection> Conexao;
  std::unique_ptr<TFDQuery> qryItens;  // select * from itens order by codigo
};
TTestMainModule& TestModule();

// Sign-in screen: two entries and buttons for the framework's behaviours.
class TTestLogin : public TUnimLoginForm {
 public:
  explicit TTestLogin(TUniSession& session);
  TUnimImage* imgLogo;
  TUnimEdit* edtUsuario;     // upper case
  TUnimEdit* edtSenha;       // password
  TUnimButton* btEntrar;     // "Entrar": a message with the user, renews the session id
  TUnimButton* btMenu;       // "Menu": shows the menu
  TUnimButton* btFalhar;     // "Falhar": a failure nobody catches
  TUnimButton* btOculto;     // hidden
  TUnimButton* btDesligado;  // disabled
  TUnimButton* btNada;       // no handler
};

// A plain screen: counts its showings, asks questions, shows boxes.
class TTestMenu : public TUnimForm {
 public:
  explicit TTestMenu(TUniSession& session);
  int shows = 0;
  TUnimLabel* lblMostrada;
  TUnimLabel* lblResposta;
  TUnimButton* btModal;            // "Modal": the dialog, modally
  TUnimButton* btDeNovo;           // "De novo": Show() while open
  TUnimButton* btFechar;           // "Fechar": Close()
  TUnimButton* btPerguntar;        // "Perguntar": Yes/No into lblResposta
  TUnimButton* btSairPerguntando;  // "Sair perguntando": the same, then Close()
  TUnimButton* btDuas;             // "Duas": two messages in order
  TUnimButton* btSessenta;         // "Sessenta": sixty messages
  TUnimButton* btDados;            // "Dados": the data screen
  TUnimPanel* pnTeclado;           // a keypad of three columns
  TUnimButton* bt7;
};

// A dialog shown modally: an entry with a change handler, a control it hides.
class TTestDialog : public TUnimForm {
 public:
  explicit TTestDialog(TUniSession& session);
  int shows = 0;
  TUnimEdit* edtBusca;  // OnChange copies the text to lblBusca
  TUnimLabel* lblBusca;
  TUnimButton* btAlvo;         // "Alvo"
  TUnimButton* btEsconder;     // "Esconder": hides btAlvo
  TUnimButton* btModalDeNovo;  // "Modal de novo": ShowModal() on itself
  TUnimButton* btMenuAcima;    // "Menu acima": Show() the menu under it
  TUnimTabPanel* pgPaginas;
  TUnimTabSheet* tabUm;
  TUnimTabSheet* tabDois;
  TUnimButton* btNaDois;  // on tabDois
};

// Data-aware controls on the module's query.
class TTestData : public TUnimForm {
 public:
  explicit TTestData(TUniSession& session);
  TUnimDBGrid* grdItens;  // click: lblLinha gets the current row's NOME
  TUnimLabel* lblLinha;
  TUnimDBEdit* edtNome;    // NOME of the current row
  TUnimButton* btInserir;  // "Inserir"
  TUnimButton* btGravar;   // "Gravar"
  TUnimEdit* edtBusca;     // on change: the items whose NOME holds the text
  TUnimButton* btRemover;  // "Remover": deletes the current row and lists the rest
};

// The tests' registrations (sign-in TTestLogin, module TTestMainModule).
TRegistrations TestRegistrations();
// Quiet settings with short periods, the source tree's resources.
WebSettings TestSettings();

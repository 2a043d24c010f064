#include "screens/unLogin.h"

#include <string>

#include "platform/rtl/characters.h"
#include "platform/rtl/codepage.h"
#include "platform/web/app/registry.h"
#include "platform/web/sessions/failed_sign_ins.h"
#include "screens/Mainm.h"
#include "session/MainModule.h"
#include "session/declared_fields.h"

namespace {
const bool registered = (RegisterAppFormClass<TUnimLoginForm1>(), true);

// A session that has not signed in holds no attachment once its answer goes:
// the connection goes back to the pool unless the sign-in succeeded.
class ConnectionClosedUnlessSignedIn {
 public:
  explicit ConnectionClosedUnlessSignedIn(TFDConnection& connection) : connection_(connection) {}
  ~ConnectionClosedUnlessSignedIn() {
    if (signedIn_) return;
    try {
      connection_.Close();
    } catch (...) {  // the close gave the attachment up all the same
    }
  }
  void SignedIn() { signedIn_ = true; }

 private:
  TFDConnection& connection_;
  bool signedIn_ = false;
};

std::size_t Width(TFDQuery* query, const char* column) {
  return static_cast<std::size_t>(query->FieldByName(column).Size());
}

// The width the sign-in's statement compares typed texts at; the password's
// column is the back office's to define, so no narrower limit is guessed.
constexpr std::size_t kComparedWidth = 8191;

// A code exists when the lookup would find it with its right password.
bool CodeExists(TFDConnection& connection, const std::string& code) {
  TFDQuery known(connection, "qryCodigo");
  known.SQL("select first 1 cdcom from comis where cdcom = cast(:cdcom as varchar(8191))");
  known.ParamByName("cdcom").AsString(code);
  known.Open();
  return !known.IsEmpty();
}

// What the database holds of the waiters' passwords, the key of the device
// tokens: its own digest of each, with the row's code and store. No stranger
// knows them all; the passwords themselves never leave the database.
std::string StoredPasswords(TFDConnection& connection) {
  TFDQuery rows(connection, "qryConfianca");
  rows.SQL("select cdcom, cdloja, hash(senha) as digest from comis order by cdcom, cdloja");
  rows.Open();
  std::string all;
  for (; !rows.Eof(); rows.Next())
    all += rows.FieldByName("CDCOM").AsString() + '\x1f' + rows.FieldByName("CDLOJA").AsString() +
           '\x1f' + rows.FieldByName("DIGEST").AsString() + '\x1e';
  return all;
}

std::string WaitLine(int waitMs) {
  return "Muitas tentativas inválidas. Aguarde " + std::to_string((waitMs + 999) / 1000) +
         " s e tente de novo.";
}
}  // namespace

TUnimLoginForm1::TUnimLoginForm1(TUniSession& session) : TUnimLoginForm(session) {
  Caption("Ostrelo 1.0");
  // The first screen stays under the menu for the whole session: nothing closes it.
  CloseButton.Visible = false;
  UnimImage1 = new TUnimImage(this, "UnimImage1");
  UnimImage1->Url("/files/screens/logo.png");  // drawn three times larger: crisp on 3x screens
  UnimImage1->Size(160, 160);
  UnimImage1->Center(true);
  TUniMainModule& dm = UniMainModule();
  edtUsuario = new TUnimEdit(this, "edtUsuario");
  edtUsuario->CharCase(ecUpperCase);
  edtUsuario->EmptyText("CÓDIGO GARÇOM");
  edtUsuario->MaxLength(dm.qryLogin->FieldByName("CDCOM").Size());
  edtLoja = new TUnimEdit(this, "edtLoja");
  edtLoja->CharCase(ecUpperCase);
  edtLoja->EmptyText("LOJA");
  edtLoja->MaxLength(dm.qryFilial->FieldByName("CDLOJA").Size());
  edtSenha = new TUnimEdit(this, "edtSenha");
  edtSenha->PasswordChar('#');
  edtSenha->EmptyText("SENHA");
  UnimButton1 = NewButton(this, "UnimButton1", "Entrar");
  UnimButton1->OnClick = [this] { UnimButton1Click(); };
  UnimImage2 = new TUnimImage(this, "UnimImage2");
  UnimImage2->Url("/files/screens/entrada.jpg");
  UnimImage2->Center(true);
  UnimImage2->Stretch(true);
  UnimLabel1 = new TUnimLabel(this, "UnimLabel1");
  UnimLabel1->Caption("Sarnovi");
  UnimLabel1->Alignment(taCenter);
  OnShow = [this] { UnimLoginFormShow(); };
}

void TUnimLoginForm1::UnimLoginFormShow() { UniMainModule().Conexao.Close(); }

void TUnimLoginForm1::UnimButton1Click() {
  TUniMainModule& dm = UniMainModule();
  ConnectionClosedUnlessSignedIn connection(dm.Conexao);
  const auto connected = [&dm] {
    dm.Conexao.Open();
    if (!dm.Conexao.Connected()) ShowMessage("Erro de conexão!");
    return dm.Conexao.Connected();
  };
  // Guessing is slowed per waiter code (as the database compares it) and per
  // address: a waiting one checks no password.
  FailedSignIns& failures = UniSession().SignInFailures();
  const std::string& address = UniSession().RequestAddress();
  const std::string code = ToCodePage(edtUsuario->Text(), dm.Conexao.CodePage());
  const std::string token = UniSession().RequestCookie(DeviceTokens::CookieName(code));
  std::string device, passwords;
  if (!failures.AddressWaits(address)) {
    // Connected before its turn comes: attempts waiting for theirs wait only
    // for the checks of the passwords before them.
    if (!connected()) return;
    // A phone the waiter signed in on before is checked despite the code's wait.
    if (DeviceTokens::WellFormed(token)) {
      passwords = StoredPasswords(dm.Conexao);
      if (failures.Devices().Holds(token, code, passwords))
        device = DeviceTokens::Nonce(token);
      else
        failures.ForgedDevice(code, address);
    }
  }
  FailedSignIns::Attempt attempt = failures.Admit(code, address, device);
  if (!attempt.Admitted()) {
    ShowMessage(WaitLine(attempt.WaitMs()));
    return;
  }
  if (!connected()) return;

  dm.qryLogin->Close();
  dm.qryLogin->SQL(
      "select * from comis where cdcom = cast(:cdcom as varchar(8191))"
      " and senha = cast(:senha as varchar(8191))");
  dm.qryLogin->ParamByName("cdcom").AsString(edtUsuario->Text());
  dm.qryLogin->ParamByName("senha").AsString(edtSenha->Text());
  // A text longer than its column is in no row (and the index refuses so long a key).
  const bool codeFits = CharacterCount(edtUsuario->Text()) <= Width(dm.qryLogin, "CDCOM");
  const bool fits = codeFits && CharacterCount(edtSenha->Text()) <= kComparedWidth;
  if (fits) dm.qryLogin->Open();
  if (!fits || dm.qryLogin->IsEmpty()) {
    // Made-up codes count for the address only: they cannot wash a real one out.
    if (codeFits && CodeExists(dm.Conexao, edtUsuario->Text()))
      attempt.Failed();
    else
      attempt.UnknownCode();
    ShowMessage("Usuário/Senha Invalida!");
    return;
  }
  attempt.Passed();
  dm.iNomeGarcom = dm.qryLogin->FieldByName("nomecomis").AsString();

  dm.qryFilial->Close();
  dm.qryFilial->SQL(" select * from loja where cdloja = cast(:cdloja as varchar(8191))");
  dm.qryFilial->ParamByName("cdloja").AsString(edtLoja->Text());
  if (CharacterCount(edtLoja->Text()) <= Width(dm.qryFilial, "CDLOJA")) dm.qryFilial->Open();
  if (!dm.qryFilial->Active() || dm.qryFilial->IsEmpty()) {
    ShowMessage("Loja Invalida!");
    return;
  }

  MainmForm().Caption(dm.qryFilial->FieldByName("fantasia").AsString());
  MainmForm().UnimButtonGarcom->Caption("Garçom: " +
                                        dm.qryLogin->FieldByName("nomecomis").AsString());
  // The phone is trusted for this waiter from now on; a token that held is kept.
  if (device.empty()) {
    if (passwords.empty()) passwords = StoredPasswords(dm.Conexao);
    UniSession().AnswerCookie(
        DeviceTokens::SetCookie(code, failures.Devices().Issue(code, passwords)));
  } else {
    UniSession().AnswerCookie(DeviceTokens::SetCookie(code, token));
  }
  // A signed-in session gets a new id: an id known before sign-in is worth nothing.
  UniSession().RenewSessionId();
  connection.SignedIn();
  MainmForm().Show();
}

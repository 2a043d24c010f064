#include "screens/unLogin.h"

#include "platform/web/registry.h"
#include "screens/Mainm.h"
#include "session/MainModule.h"

namespace {
const bool registered = (RegisterAppFormClass<TUnimLoginForm1>(), true);
}  // namespace

TUnimLoginForm1::TUnimLoginForm1(TUniSession& session) : TUnimLoginForm(session) {
  Caption("Ostrelo 1.0");
  // The first screen stays under the menu for the whole session: nothing closes it.
  CloseButton.Visible = false;
  UnimImage1 = new TUnimImage(this, "UnimImage1");
  UnimImage1->Url("/files/screens/logo.png");  // drawn three times larger: crisp on 3x screens
  UnimImage1->Size(160, 160);
  UnimImage1->Center(true);
  edtUsuario = new TUnimEdit(this, "edtUsuario");
  edtUsuario->CharCase(ecUpperCase);
  edtUsuario->EmptyText("CÓDIGO GARÇOM");
  edtLoja = new TUnimEdit(this, "edtLoja");
  edtLoja->CharCase(ecUpperCase);
  edtLoja->EmptyText("LOJA");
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
  dm.Conexao.Open();
  if (!dm.Conexao.Connected()) {
    ShowMessage("Erro de conexão!");
    return;
  }

  dm.qryLogin->Close();
  dm.qryLogin->SQL(
      "select * from comis where cdcom = cast(:cdcom as varchar(8191))"
      " and senha = cast(:senha as varchar(8191))");
  dm.qryLogin->ParamByName("cdcom").AsString(edtUsuario->Text());
  dm.qryLogin->ParamByName("senha").AsString(edtSenha->Text());
  dm.qryLogin->Open();
  if (dm.qryLogin->IsEmpty()) {
    ShowMessage("Usuário/Senha Invalida!");
    return;
  }
  dm.iNomeGarcom = dm.qryLogin->FieldByName("nomecomis").AsString();

  dm.qryFilial->Close();
  dm.qryFilial->SQL(" select * from loja where cdloja = cast(:cdloja as varchar(8191))");
  dm.qryFilial->ParamByName("cdloja").AsString(edtLoja->Text());
  dm.qryFilial->Open();
  if (dm.qryFilial->IsEmpty()) {
    ShowMessage("Loja Invalida!");
    return;
  }

  MainmForm().Caption(dm.qryFilial->FieldByName("fantasia").AsString());
  MainmForm().UnimButtonGarcom->Caption("Garçom: " + dm.qryLogin->FieldByName("nomecomis").AsString());
  // A signed-in session gets a new id: an id known before sign-in is worth nothing.
  UniSession().RenewSessionId();
  MainmForm().Show();
}

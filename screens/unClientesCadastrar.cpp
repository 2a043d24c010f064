#include "screens/unClientesCadastrar.h"

#include <string>

#include "screens/unClientes.h"
#include "session/MainModule.h"

TfrmClientesCadastrar& frmClientesCadastrar() { return SessionForm<TfrmClientesCadastrar>(); }

TfrmClientesCadastrar::TfrmClientesCadastrar(TUniSession& session) : TUnimForm(session) {
  dsClientes = UniMainModule().qryClientes;
  Caption("Clientes - Cadastrar");
  // The entries scroll above the docked buttons on a short screen.
  auto* campos = new TUnimPanel(this, "pnCampos");
  campos->Align(alClient);
  auto rotulo = [campos](const char* name, const char* caption) {
    auto* label = new TUnimLabel(campos, name);
    label->Caption(caption);
    return label;
  };
  auto entrada = [this, campos](const char* name, const char* field) {
    auto* edit = new TUnimDBEdit(campos, name);
    edit->DataSet(dsClientes);
    edit->DataField(field);
    edit->CharCase(ecUpperCase);
    return edit;
  };
  UnimLabel1 = rotulo("UnimLabel1", "Nome");
  UnimDBEdit1 = entrada("UnimDBEdit1", "NOME");
  UnimLabel4 = rotulo("UnimLabel4", "CPF");
  UnimDBEdit2 = entrada("UnimDBEdit2", "CPF");
  UnimLabel2 = rotulo("UnimLabel2", "CNPJ");
  UnimDBEdit4 = entrada("UnimDBEdit4", "CGC");
  UnimLabel3 = rotulo("UnimLabel3", "Celular");
  UnimDBEdit3 = entrada("UnimDBEdit3", "CELRES");
  // The phone's digit keypad on a text entry: leading zeros and punctuation stay as typed.
  for (TUnimDBEdit* numero : {UnimDBEdit2, UnimDBEdit4, UnimDBEdit3}) numero->InputType(itNumber);

  auto* botoes = new TUnimContainerPanel(this, "pnBotoes");
  botoes->Align(alBottom);
  UnimButton2 = NewButton(botoes, "UnimButton2", "Salvar");
  UnimButton2->OnClick = [this] { UnimButton2Click(); };
  UnimButton3 = NewButton(botoes, "UnimButton3", "Cancelar");
  UnimButton3->OnClick = [this] { UnimButton3Click(); };
  btConfirmarPedido = NewButton(botoes, "btConfirmarPedido", "Fechar");
  btConfirmarPedido->OnClick = [this] { btConfirmarPedidoClick(); };
}

// A refused post keeps the row pending and this screen open, entries as typed.
void TfrmClientesCadastrar::UnimButton2Click() {
  TUniMainModule& dm = UniMainModule();
  TFDQuery& clientes = *dm.qryClientes;
  const std::string nome = UnimDBEdit1->Text();
  clientes.FieldByName("FANTASIA").AsString(nome);
  clientes.FieldByName("NOME").AsString(nome);
  clientes.FieldByName("STATUS").AsString("A");
  // A CPF typed beside a CNPJ stays in the row through its entry.
  if (!UnimDBEdit4->Text().empty()) {
    clientes.FieldByName("CGC").AsString(UnimDBEdit4->Text());
    clientes.FieldByName("TIPO").AsString("J");
  } else {
    clientes.FieldByName("CPF").AsString(UnimDBEdit2->Text());
    clientes.FieldByName("TIPO").AsString("F");
  }
  clientes.FieldByName("CELRES").AsString(UnimDBEdit3->Text());
  frmClientes().edtBuscaCliente->Text(nome);
  clientes.Post();
  dm.Conexao.CommitRetaining();
  frmClientes().BuscarClientes(true);
  Close();
}

// The drawn number is never used again.
void TfrmClientesCadastrar::UnimButton3Click() {
  TUniMainModule& dm = UniMainModule();
  dm.qryClientes->Cancel();
  dm.Conexao.CommitRetaining();
  dm.qryClientes->Close();
  dm.qryClientes->Open();
  Close();
}

void TfrmClientesCadastrar::btConfirmarPedidoClick() { Close(); }

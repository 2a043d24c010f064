#include "screens/unClientes.h"

#include <string>

#include "screens/unClientesCadastrar.h"
#include "session/MainModule.h"

TfrmClientes& frmClientes() { return SessionForm<TfrmClientes>(); }

TfrmClientes::TfrmClientes(TUniSession& session) : TUnimForm(session) {
  dsClientes = UniMainModule().qryClientes;
  Caption("Clientes");
  edtBuscaCliente = new TUnimEdit(this, "edtBuscaCliente");
  edtBuscaCliente->CharCase(ecUpperCase);
  edtBuscaCliente->EmptyText("BUSCAR CLIENTE");
  edtBuscaCliente->OnChange = [this] { edtBuscaClienteChange(); };
  UnimDBGrid1 = new TUnimDBGrid(this, "UnimDBGrid1");
  UnimDBGrid1->DataSet(dsClientes);
  UnimDBGrid1->AddColumn("Nome", "NOME");
  TUnimDBGridColumn& celular = UnimDBGrid1->AddColumn("Celular", "CELRES");
  celular.TitleAlignment = taCenter;
  celular.Width = 128;
  UnimDBGrid1->Align(alClient);

  auto* botoes = new TUnimContainerPanel(this, "pnBotoes");
  botoes->Align(alBottom);
  UnimButton2 = NewButton(botoes, "UnimButton2", "Selecionar");
  UnimButton2->OnClick = [this] { UnimButton2Click(); };
  UnimButton3 = NewButton(botoes, "UnimButton3", "Cadastrar Novo");
  UnimButton3->OnClick = [this] { UnimButton3Click(); };
  btConfirmarPedido = NewButton(botoes, "btConfirmarPedido", "Fechar");
  btConfirmarPedido->OnClick = [this] { btConfirmarPedidoClick(); };
  OnShow = [this] { UnimFormShow(); };
}

// The refresh closes qryClientes too: the list waits for the first search.
void TfrmClientes::UnimFormShow() { UniMainModule().AtualizaConexao(); }

void TfrmClientes::edtBuscaClienteChange() { BuscarClientes(false); }

void TfrmClientes::BuscarClientes(bool ordenarPorNome) {
  TFDQuery& clientes = *UniMainModule().qryClientes;
  clientes.Close();
  // "%" and "_" typed in the text keep their LIKE meaning.
  std::string sql =
      "select cdclie,nome,fantasia,celres,cpf,cgc,status,tipo from clientes"
      " where status = 'A' and nome like '%' || cast(:nome as varchar(8191)) || '%'";
  if (ordenarPorNome) sql += " order by nome";
  clientes.SQL(std::move(sql));
  clientes.ParamByName("nome").AsString(edtBuscaCliente->Text());
  clientes.Open();
}

// A new client left open by the registration screen's "Fechar" has a code that
// no clientes row holds yet: it is finished or cancelled there before anything
// else, with what was typed still in it.
bool TfrmClientes::RetomarCadastroPendente() {
  if (UniMainModule().qryClientes->State() != TDataSetState::Insert) return false;
  frmClientesCadastrar().Show();
  return true;
}

void TfrmClientes::UnimButton2Click() {
  if (RetomarCadastroPendente()) return;
  TUniMainModule& dm = UniMainModule();
  dm.iCodCliente = dm.qryClientes->FieldByName("CDCLIE").AsInteger();
  dm.iNomeCliente = dm.qryClientes->FieldByName("NOME").AsString();
  Close();
}

// On the closed list (nothing searched since showing) Insert fails: the error display.
void TfrmClientes::UnimButton3Click() {
  if (RetomarCadastroPendente()) return;
  UniMainModule().qryClientes->Insert();
  frmClientesCadastrar().Show();
}

void TfrmClientes::btConfirmarPedidoClick() {
  UniMainModule().LimparCliente();
  Close();
}

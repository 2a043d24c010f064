#pragma once
// The session data module: one per browser session, created by the web layer
// when the session starts and destroyed with it. Owns the session's database
// connection, its named queries and the session fields through which the
// screens hand the current table, the chosen client and the item being
// entered to one another. Used only under the session's lock.
#include <memory>
#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/web/sessions/main_module.h"
#include "session/declared_fields.h"

class TUniMainModule : public TUniGUIMainModule {
 public:
  TUniMainModule();

  TFDConnection Conexao;

  // The named queries, in their declaration order.
  TFDQuery* qryLogin;
  TFDQuery* qryFilial;
  TFDQuery* qryGrupos;
  TFDQuery* qryProdutos;
  TFDQuery* qryAdicionais;
  TFDQuery* qryObs;
  TFDQuery* qryGrades;
  TFDQuery* Query;
  TFDQuery* qryMesas;
  TFDQuery* qryItensMesa;
  TFDQuery* qry;
  TFDQuery* qryPedidos;
  TFDQuery* qryItensPedido;
  TFDQuery* qryEventos;
  TFDQuery* qryItensWeb;
  TFDQuery* qryExtrato;
  TFDQuery* qryConfig;
  TFDQuery* qryClientes;
  TFDQuery* qryAdic;
  TFDQuery* qryBuscaAdic;
  TFDQuery* qryInserirAdic;
  TFDQuery* qryMesasAbertas;

  // Data sources of the products screen's grids.
  TFDQuery* dsProdutos;
  TFDQuery* dsAdicionais;
  TFDQuery* dsObs;
  TFDQuery* dsGrades;

  // Session fields, in declaration order.
  std::string iCodMesa;
  std::string iNumeroMesa;
  double iQuantidade = 0;
  int iCodGrade = 0;
  std::string iCod_Produto;
  std::string iDescricao_prod;
  std::string iDescricao_grade;
  double iUnitario = 0;
  std::string iPedido;
  std::string iNomeGarcom;
  std::string iOrigem;
  double iTotalExtrato = 0;
  int iCodCliente = 0;
  std::string iNomeCliente;
  std::string iProdutoMestre;
  std::string iComplemento;
  int iItem = 0;

  // Commits, closes and reopens the connection so every query starts afresh;
  // the signed-in waiter's row is read again when it was open.
  void AtualizaConexao();
  // Clears the chosen client.
  void LimparCliente();

 private:
  void UniGUIMainModuleCreate();
  void UniGUIMainModuleSessionTimeout(int& extension);
  // A named query with its design statement, declared fields and update table.
  TFDQuery* NewQuery(const char* name, std::string sql, FieldList fields = {},
                     const char* updateTable = nullptr, const char* keyFields = nullptr);

  // Declared after Conexao, so destroyed before the connection they run on.
  std::vector<std::unique_ptr<TFDQuery>> queries_;
};

// The module of the session that the calling thread serves.
TUniMainModule& UniMainModule();

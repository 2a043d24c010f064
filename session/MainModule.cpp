/*
 * Builds each session's data module. The constructor sets the connection's driver ID and
 * credentials, creates every named query through NewQuery, which keeps ownership in queries_, and
 * hooks creation and timeout. On creation the connection is closed and pointed at the database,
 * server, port and protocol read from the Web section of the settings file. AtualizaConexao later
 * commits and reopens that connection. UniMainModule reaches the calling session's module through
 * its session.
 */
#include "session/MainModule.h"

#include <chrono>

#include "platform/rtl/environment.h"
#include "platform/rtl/ini_file.h"
#include "platform/web/app/registry.h"
#include "platform/web/sessions/session.h"
#include "platform/web/sessions/session_lock.h"
#include "session/declared_fields.h"

namespace {

// "..\QuiravoWeb.ini" beside the back office: the folder above the working one.
const char* const kSettingsFile = "../QuiravoWeb.ini";

// One registration, made when the unit is initialised.
const bool registered = (RegisterMainModuleClass<TUniMainModule>(), true);

}  // namespace

TUniMainModule::TUniMainModule() {
  Conexao.Param("DriverID", "FB");
  Conexao.Param("User_Name", GetEnvironmentVariable("TRAMONDA_DB_USER", "SYSDBA"));
  Conexao.Param("Password", GetEnvironmentVariable("TRAMONDA_DB_PASSWORD", "plumtiger"));

  qryLogin = NewQuery("qryLogin", "select cdcom,cdloja,nomecomis from comis", kComisFields);
  qryFilial = NewQuery("qryFilial", "select cdloja,razao,fantasia from loja", kLojaFields);
  qryGrupos = NewQuery("qryGrupos", "");
  qryProdutos =
      NewQuery("qryProdutos", "select cdmrc,descrmerc,prvenda1,foto from mercad", kProdutoFields);
  // The format shows two decimals with grouping, e.g. 1234.5 as 1,234.50, although the declared
  // scale of PRVENDA1 is 3.
  qryProdutos->FieldByName("PRVENDA1").DisplayFormat(",0.00");
  // The ds members point at the same query objects, so a grid bound to dsProdutos sees
  // qryProdutos' rows and cursor.
  dsProdutos = qryProdutos;
  qryAdicionais =
      NewQuery("qryAdicionais", "select cdmrc,descrmerc,prvenda1 from mercad", kAdicionalFields);
  dsAdicionais = qryAdicionais;
  qryObs = NewQuery("qryObs", "select mesa,obs1,obs2 from cabespera", kObsFields);
  dsObs = qryObs;
  qryGrades = NewQuery("qryGrades",
                       "select est031.*, est007.* from est031 "
                       "inner join est007 on est007.codigo = est031.codgrade");
  dsGrades = qryGrades;
  Query = NewQuery("Query", "");
  // The last two arguments name the table that edits are written to and its key fields, separated
  // by semicolons for compound keys such as MESA;ITEM.
  qryMesas = NewQuery("qryMesas", "select * from cabespera", kCabesperaFields, "CABESPERA", "MESA");
  qryItensMesa = NewQuery("qryItensMesa", "select * from mercespera", kMercesperaFields,
                          "MERCESPERA", "MESA;ITEM");
  qry = NewQuery("qry", "");
  qryPedidos =
      NewQuery("qryPedidos", "select * from cabespera", kCabesperaFields, "CABESPERA", "MESA");
  qryItensPedido = NewQuery("qryItensPedido", "select * from mercesperawebtemp",
                            kMercesperaWebFields, "MERCESPERAWEBTEMP", "MESA;ITEM");
  qryEventos =
      NewQuery("qryEventos", "select * from cabespera", kCabesperaFields, "MES004", "CODIGO");
  qryItensWeb = NewQuery("qryItensWeb", "select * from mercesperaWEB", kMercesperaWebFields,
                         "MERCESPERAWEB", "MESA;ITEM");
  qryExtrato = NewQuery("qryExtrato",
                        "select mercespera.*,\nqtde *  (prvenda - desconto) as total\n"
                        " from mercespera",
                        kMercesperaFields);
  // TOTAL is computed as qtde * (prvenda - desconto), so it is declared by hand. For qtde 2,
  // prvenda 18.90 and desconto 0.50 it is 36.80.
  qryExtrato->DeclareField("TOTAL", TFieldType::Double);
  qryExtrato->FieldByName("TOTAL").DisplayFormat(",0.00");
  qryConfig = NewQuery("qryConfig", "select * from parametros");
  qryClientes = NewQuery(
      "qryClientes",
      "select cdclie,nome,fantasia,celres,cpf,cgc, status,tipo from clientes order by nome",
      kClientesFields, "CLIENTES", "CDCLIE");
  // New client rows take CDCLIE from the GEN_CLIENTE generator.
  qryClientes->KeyFromGenerator("CDCLIE", "GEN_CLIENTE");
  qryAdic = NewQuery("qryAdic", "select cdmrc,descrmerc,prvenda1 from mercad", kAdicionalFields);
  qryBuscaAdic = NewQuery("qryBuscaAdic", "select * from mercad");
  qryInserirAdic = NewQuery("qryInserirAdic", "");
  qryMesasAbertas = NewQuery("qryMesasAbertas", "select * from cabespera", kCabesperaFields);
  qryMesasAbertas->FieldByName("TOTALVENDA").DisplayFormat(",0.00");

  OnCreate = [this] { UniGUIMainModuleCreate(); };
  OnSessionTimeout = [this](TUniGUIMainModule&, TUniSession&, int& extension) {
    UniGUIMainModuleSessionTimeout(extension);
  };
}

TFDQuery* TUniMainModule::NewQuery(const char* name, std::string sql, FieldList fields,
                                   const char* updateTable, const char* keyFields) {
  // queries_ owns the query from the start; the returned pointer stays valid as the vector grows,
  // because only the unique_ptr moves.
  TFDQuery& query = *queries_.emplace_back(std::make_unique<TFDQuery>(Conexao, name));
  // An empty statement leaves the SQL unset, as for qryGrupos, Query, qry and qryInserirAdic,
  // whose text is given later.
  if (!sql.empty()) query.SQL(std::move(sql));
  Declare(query, fields);
  // keyFields is used only together with updateTable; without updateTable no update table is set.
  if (updateTable) query.UpdateTable(updateTable, keyFields);
  return &query;
}

void TUniMainModule::UniGUIMainModuleCreate() {
  // The first page waits TRAMONDA_SESSION_WAIT_MS milliseconds, 2000 when not set; the extrato
  // benchmark sets it to 0.
  UniSession().DelayFirstPage(
      std::chrono::milliseconds(GetEnvironmentNumber("TRAMONDA_SESSION_WAIT_MS", 2000)));
  // The connection is closed before its Database, Server, Port and Protocol are changed.
  Conexao.Close();
  // The path is relative to the working folder, one level up. The third argument of each read is
  // used when the key is missing.
  const TIniFile ini(kSettingsFile);
  Conexao.Param("Database",
                ini.ReadString("Web", "Database", "c:\\quiravo\\todasempresas\\dados\\estoque.fdb"));
  Conexao.Param("Server", ini.ReadString("Web", "Servidor", "localhost"));
  Conexao.Param("Port", ini.ReadString("Web", "Porta", "3050"));
  Conexao.Param("Protocol", ini.ReadString("Web", "Protocolo", "Local"));
}

void TUniMainModule::AtualizaConexao() {
  // Only qryLogin is reopened afterwards, and only if it was active before Close.
  const bool loginWasOpen = qryLogin->Active();
  // Commit comes before Close, so the session's pending work is kept.
  Conexao.Commit();
  Conexao.Close();
  Conexao.Open();
  if (loginWasOpen) qryLogin->Open();
}

void TUniMainModule::LimparCliente() {
  iCodCliente = 0;
  iNomeCliente = "";
}

// Every timeout sets the extension to 180000.
void TUniMainModule::UniGUIMainModuleSessionTimeout(int& extension) { extension = 180000; }

// The cast relies on TUniMainModule being the registered main module class.
TUniMainModule& UniMainModule() { return static_cast<TUniMainModule&>(UniSession().MainModule()); }

// The open-tables list of 150 tables and the statement of a table with 200
// booked items, each as one HTTP round trip on loopback (the tap on "Mesas
// Abertas", the tap on the table's row), as ratios to the same selects run
// directly through platform/data in the same run. Showing the list refreshes
// the session's connection, so its baseline attaches again too.
// Run by hand: build/tests/screens/extrato_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/web/app/registry.h"
#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"
#include "tests/bench/working_folder.h"
#include "tests/support/database/test_database.h"
#include "tests/web/http_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
constexpr int kTables = 150;
constexpr int kItems = 200;
constexpr int kRounds = 40;
const char* const kStatementTable = "1";

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "extrato bench failed: %s\n", why.c_str());
  std::exit(1);
}

// One phone over HTTP, enough for this road: events by screen and control
// name, message boxes closed, the rows of the grids as the answers give them.
class Phone {
 public:
  explicit Phone(int port) : client_(port) {
    Cookie(client_.Get("/m"));
    const json state = json::parse(client_.Get("/m/state", Headers()).body);
    seq_ = state["seq"].get<int>();
    for (const json& form : state["forms"]) AddForm(form);
  }

  // Sends the event and closes the boxes it opens; gives the time until its answer arrived.
  double Click(const std::string& form, const std::string& control, json args = nullptr,
               json values = json::array()) {
    json event = {{"seq", seq_ + 1},
                  {"form", ids_.at(form)},
                  {"control", control},
                  {"event", "click"},
                  {"values", std::move(values)}};
    if (!args.is_null()) event["args"] = std::move(args);
    const double roundTrip = Post(event);
    while (!boxes_.empty()) {
      const json box = boxes_.front();
      boxes_.erase(boxes_.begin());
      Post({{"seq", seq_ + 1}, {"box", box["id"]}, {"result", 1}});
    }
    return roundTrip;
  }
  void SignIn() {
    const int login = ids_.at("UnimLoginForm1");
    Click("UnimLoginForm1", "UnimButton1", nullptr,
          {{{"form", login}, {"control", "edtUsuario"}, {"value", "001"}},
           {{"form", login}, {"control", "edtLoja"}, {"value", "001"}},
           {{"form", login}, {"control", "edtSenha"}, {"value", "123"}}});
  }
  const json& Rows(const std::string& form, const std::string& grid) {
    return grids_[{ids_.at(form), grid}];
  }
  // A tap on a grid's row (0 is the first), naming the rows as they were shown.
  double TapRow(const std::string& form, const std::string& grid, int row) {
    return Click(form, grid, {{"row", row + 1}, {"rendering", renderings_[{ids_.at(form), grid}]}});
  }

 private:
  std::vector<std::pair<std::string, std::string>> Headers() const {
    return {{"Cookie", std::string(kSessionCookie) + "=" + sid_},
            {kSessionHeader, sid_},
            {"Content-Type", "application/json"}};
  }
  void Cookie(const ClientResponse& r) {
    const std::string c = r.Header("set-cookie");
    if (c.empty()) return;
    const size_t eq = c.find('=');
    sid_ = c.substr(eq + 1, c.find(';') - eq - 1);
  }
  void AddForm(const json& form) {
    ids_[form["name"]] = form["id"];
    for (const json& c : form["controls"]) Control(form["id"], c);
  }
  void Control(int form, const json& c) {
    if (c.contains("rows")) grids_[{form, c["name"]}] = c["rows"];
    if (c.contains("rendering")) renderings_[{form, c["name"]}] = c["rendering"];
  }
  // The time from sending the event to its whole answer; the answer is applied after.
  double Post(const json& event) {
    const std::string body = event.dump();
    const auto before = Clock::now();
    const ClientResponse r = client_.Send("POST", "/m/event", Headers(), body);
    const double roundTrip = Micros(Clock::now() - before);
    if (r.status != 200) Fail(std::to_string(r.status) + " " + r.body);
    Cookie(r);
    const json answer = json::parse(r.body);
    seq_ = answer["seq"].get<int>();
    if (answer.contains("sid")) sid_ = answer["sid"];
    for (const json& form : answer.value("forms", json::array())) AddForm(form);
    for (const json& c : answer.value("controls", json::array())) Control(c["form"], c);
    for (const json& box : answer.value("boxes", json::array())) boxes_.push_back(box);
    return roundTrip;
  }

  HttpClient client_;
  std::string sid_;
  int seq_ = 0;
  std::map<std::string, int> ids_;
  std::map<std::pair<int, std::string>, json> grids_;
  std::map<std::pair<int, std::string>, json> renderings_;
  std::vector<json> boxes_;
};

void AddTables(TestDatabase& db) {
  for (int t = 1; t <= kTables; ++t)
    db.Exec(
        "insert into cabespera (mesa, cdclie, nome, vendedor, terminal, totalvenda)"
        " values (:mesa, 2, 'JOÃO DA SILVA', '001', 'WEB', 123.45)",
        {{"mesa", std::to_string(t)}});
  for (int item = 1; item <= kItems; ++item)
    db.Exec(
        "insert into mercespera (mesa, item, cdmrc, descrmerc, qtde, prvenda, desconto)"
        " values (:mesa, :item, '101', 'X-BURGUER', 2, 18.9, 0.5)",
        {{"mesa", kStatementTable}, {"item", int64_t{item}}});
}

// Every column of every row read as text, as a grid reads its cells.
size_t ReadAll(TFDQuery& q) {
  size_t cells = 0;
  for (q.First(); !q.Eof(); q.Next())
    for (int i = 0; i < q.FieldCount(); ++i) cells += q.Fields(i).AsString().size() > 0;
  return cells;
}

}  // namespace

int main() {
  setenv("TRAMONDA_SESSION_WAIT_MS", "0", 1);
  TestDatabase db(TestDatabase::kDemo);
  AddTables(db);
  const WorkingFolder folder("extrato-bench", db.Path());
  {
    WebSettings settings = BenchSettings();
    WebApplication app(settings, RegisteredClasses());
    HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });
    Phone phone(server.Port());
    phone.SignIn();

    TFDConnection connection;
    connection.Param("Database", db.Path());
    connection.Param("User_Name", "SYSDBA");
    TFDQuery list(connection, "qryMesasAbertas");
    list.SQL("select * from cabespera");
    TFDQuery statement(connection, "qryExtrato");
    statement.SQL(
        "select mercespera.*,qtde *(prvenda - desconto) as total from mercespera"
        " where mesa = cast(:mesa as varchar(8191))");

    std::vector<double> listHttp, listDirect, statementHttp, statementDirect;
    for (int round = 0; round < kRounds; ++round) {  // interleaved, so both see the same machine
      listHttp.push_back(phone.Click("MainmForm", "UnimButton5"));  // "Mesas Abertas"
      const json& rows = phone.Rows("frmMesasAbertas", "UnimDBGrid1");
      if (rows.size() != kTables) Fail("the list has " + std::to_string(rows.size()) + " rows");
      int row = 0;
      while (rows[row][0] != kStatementTable) ++row;

      statementHttp.push_back(phone.TapRow("frmMesasAbertas", "UnimDBGrid1", row));
      if (phone.Rows("frmExtrato", "UnimDBGrid1").size() != kItems) Fail("the statement's rows");
      phone.Click("frmExtrato", "UnimBitBtn1");  // "Fechar": the main menu, the list beneath

      auto before = Clock::now();
      connection.Close();
      connection.Open();
      list.Close();
      list.Open();
      if (ReadAll(list) == 0 || list.RecordCount() != kTables) Fail("direct list");
      listDirect.push_back(Micros(Clock::now() - before));

      before = Clock::now();
      statement.Close();
      statement.ParamByName("mesa").AsString(kStatementTable);
      statement.Open();
      double total = 0;
      for (statement.First(); !statement.Eof(); statement.Next())
        total += statement.FieldByName("TOTAL").AsFloat();
      if (ReadAll(statement) == 0 || total <= 0) Fail("direct statement");
      statementDirect.push_back(Micros(Clock::now() - before));
    }
    const double lh = Median(listHttp), ld = Median(listDirect);
    const double sh = Median(statementHttp), sd = Median(statementDirect);
    std::printf("open tables (%d), HTTP round trip      median %8.0f us\n", kTables, lh);
    std::printf("same attach and select, platform/data median %8.0f us\n", ld);
    std::printf("statement (%d items), HTTP round trip median %8.0f us\n", kItems, sh);
    std::printf("same select, platform/data            median %8.0f us\n", sd);
    std::printf("ratio list %.2f, statement %.2f (goal at most 1.5)\n", lh / ld, sh / sd);
  }
}

// The main road with 50 waiters in parallel over HTTP on loopback (sign in,
// open a table, a product and an add-on, review, confirm), as a ratio to the
// same statements, connection refreshes and group-menu and product-list reads
// run directly through platform/data by 50 threads, in rounds interleaved with
// the road's; then the booked rows are counted.
// Run by hand: main_road_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/rtl/datetime.h"
#include "platform/web/app/registry.h"
#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"
#include "tests/bench/http_waiter.h"
#include "tests/bench/working_folder.h"
#include "tests/support/database/test_database.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
constexpr int kWaiters = 50;
constexpr int kRounds = 3;  // the tables 1 to 150: all the keypad takes

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void RoadOverHttp(int port, int table) {
  const std::string mesa = std::to_string(table);
  HttpWaiter w(port);
  w.SignInAndOpenTable(mesa);
  w.OrderAndConfirm({{"LANCHES", "X-BURGUER"}, {"ADICIONAIS", "ADIC BACON"}});
}

// The statements of the same road, with one commit per write as the screens
// make them, and the same connection refreshes (commit, close, open, the
// waiter's row again) where the keypads show.
// The connection stays with the caller, as a session keeps its own.
void RoadDirect(TFDConnection& c, const std::string& database, int table) {
  const std::string mesa = "D" + std::to_string(table);
  c.Param("Database", database);
  c.Param("User_Name", "SYSDBA");
  TFDQuery q(c, "q");
  TFDQuery login(c, "qryLogin");
  auto open = [&](const std::string& sql, std::vector<std::pair<const char*, std::string>> params) {
    q.SQL(sql);
    for (const auto& [name, value] : params) q.ParamByName(name).AsString(value);
    q.Open();
    q.RecordCount();  // the rows read, as a handler or a grid reads them
  };
  auto exec = [&](const std::string& sql, std::vector<std::pair<const char*, std::string>> params) {
    q.SQL(sql);
    for (const auto& [name, value] : params) q.ParamByName(name).AsString(value);
    q.ExecSQL();
  };
  auto refresh = [&] {
    c.Commit();
    c.Close();
    c.Open();
    login.Open();
  };
  c.Open();
  login.SQL(
      "select * from comis where cdcom = cast(:c as varchar(8191)) and senha = cast(:s as "
      "varchar(8191))");
  login.ParamByName("c").AsString("001");
  login.ParamByName("s").AsString("123");
  login.Open();
  login.RecordCount();
  open("select * from loja where cdloja = cast(:l as varchar(8191))", {{"l", "001"}});
  refresh();  // the open-table keypad shows
  open("select * from cabespera where mesa = cast(:m as varchar(8191))", {{"m", mesa}});
  open("select clientesdiversos from parametros", {});
  exec(
      "insert into cabespera (mesa, vendedor, terminal, diahoraabertura) values (:m, '001', 'WEB', "
      "current_timestamp)",
      {{"m", mesa}});
  refresh();  // the order keypad shows
  open("select * from cabespera where mesa = cast(:m as varchar(8191))", {{"m", mesa}});
  open("select cdgrupo,descrgrupo from grupo where exiberestaurante = 1 order by descrgrupo", {});
  exec("delete from mercesperawebtemp where mesa = cast(:m as varchar(8191))", {{"m", mesa}});
  // The group menu: the groups, and whether each has a product on sale.
  TFDQuery groups(c, "qryGrupos");
  groups.SQL("select * from grupo where exiberestaurante = 1 order by DESCRGRUPO");
  groups.Open();
  for (groups.First(); !groups.Eof(); groups.Next())
    open(
        "select first 1 cdmrc from mercad,grupo where DESCRGRUPO = cast(:g as varchar(8191))"
        " and grupo.cdgrupo = mercad.cdgrupo and mercad.status = 'A'",
        {{"g", groups.FieldByName("DESCRGRUPO").AsString()}});
  const char* const products[] = {"101", "801"};
  for (int item = 1; item <= 2; ++item) {
    const std::string cdmrc = products[item - 1];
    // The group's product list, as the group's button opens it.
    open("select cdgrupo from grupo where DESCRGRUPO = cast(:g as varchar(8191))",
         {{"g", item == 1 ? "LANCHES" : "ADICIONAIS"}});
    open(
        "select cdmrc,descrmerc,prvenda1,foto from mercad where status = 'A' and cdgrupo = "
        "cast(:g as varchar(8191)) order by descrmerc",
        {{"g", q.FieldByName("cdgrupo").AsString()}});
    open(
        "select cdmrc,descrmerc,prvenda1,foto from mercad where status = 'A' and cdmrc = cast(:c "
        "as varchar(8191))",
        {{"c", cdmrc}});
    const std::string descricao = q.FieldByName("descrmerc").AsString();
    const std::string preco = q.FieldByName("prvenda1").AsString();
    open("select max(item) as item from mercesperawebtemp where mesa = cast(:m as varchar(8191))",
         {{"m", mesa}});
    open(
        "select mercad.cdsgrup as subgrupo,localimpressao from mercad left join subgrupo on "
        "subgrupo.cdsgrupo = mercad.cdsgrup where mercad.cdmrc = cast(:c as varchar(8191))",
        {{"c", cdmrc}});
    c.StartTransaction();
    exec(
        "insert into mercesperawebtemp (mesa, item, cdmrc, descricao, qtde, unitario, desconto, "
        "imprimir, impresso)"
        " values (:m, " +
            std::to_string(item) + ", :c, :d, 1, :p, 0, 1, 0)",
        {{"m", mesa}, {"c", cdmrc}, {"d", descricao}, {"p", preco}});
    c.Commit();
  }
  open("select * from mercesperawebtemp where mesa = cast(:m as varchar(8191)) order by item",
       {{"m", mesa}});
  c.StartTransaction();
  for (int item = 1; item <= 2; ++item) {
    exec(
        "insert into mercespera (mesa, item, cdmrc, descrmerc, qtde, prvenda, desconto) values "
        "(:m, " +
            std::to_string(item) + ", '101', 'X', 1, 1, 0)",
        {{"m", mesa}});
    exec(
        "insert into mercesperaweb (mesa, item, cdmrc, descricao, qtde, unitario, total, data, "
        "hora,"
        " imprimir, impresso) values (:m, " +
            std::to_string(item) + ", '101', 'X', 1, 1, 1, current_date, current_time, 1, 0)",
        {{"m", mesa}});
  }
  open(
      "select (qtde * (prvenda - desconto)) as total from mercespera where mesa = cast(:m as "
      "varchar(8191))",
      {{"m", mesa}});
  exec(
      "update cabespera set totalvenda = 2, vendedor = 'ANA', terminal = 'WEB', usuario = 'ANA'"
      " where mesa = cast(:m as varchar(8191))",
      {{"m", mesa}});
  exec("delete from mercesperawebtemp where mesa = cast(:m as varchar(8191))", {{"m", mesa}});
  c.Commit();
}

template <class F>
double InParallel(F road) {
  const auto before = Clock::now();
  std::vector<std::thread> waiters;
  for (int i = 1; i <= kWaiters; ++i) waiters.emplace_back(road, i);
  for (std::thread& t : waiters) t.join();
  return Millis(Clock::now() - before);
}

}  // namespace

int main() {
  setenv("TRAMONDA_SESSION_WAIT_MS", "0", 1);
  TestDatabase db(TestDatabase::kDemo);
  const WorkingFolder folder("main-road-bench", db.Path());
  {
    WebSettings settings = BenchSettings();
    PhonesBehindOneAddress(settings);
    WebApplication app(settings, RegisteredClasses());
    HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });

    // Rounds of both, interleaved, so both see the same machine and database.
    double direct = 0, http = 0;
    std::vector<std::unique_ptr<TFDConnection>> kept;
    for (int i = 0; i < kWaiters * kRounds; ++i) kept.push_back(std::make_unique<TFDConnection>());
    for (int round = 0; round < kRounds; ++round) {
      const int first = round * kWaiters;
      direct += InParallel([&](int i) { RoadDirect(*kept[first + i - 1], db.Path(), first + i); });
      http += InParallel([&](int i) { RoadOverHttp(server.Port(), first + i); });
    }
    std::printf("%d waiters over HTTP, %d rounds  %8.0f ms\n", kWaiters, kRounds, http);
    std::printf("%d threads, same statements     %8.0f ms\n", kWaiters, direct);
    std::printf("ratio %.2f (goal: at most 1.5)\n", http / direct);
    const int booked = db.Count("mercespera"), queued = db.Count("mercesperaweb");
    const int unsent = db.Count("mercesperawebtemp");
    std::printf("rows: %d booked, %d queued, %d unsent (expected %d, %d, 0)\n", booked, queued,
                unsent, 4 * kWaiters * kRounds, 4 * kWaiters * kRounds);
    if (booked != 4 * kWaiters * kRounds || queued != 4 * kWaiters * kRounds || unsent != 0)
      return 1;
  }
}

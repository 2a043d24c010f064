#pragma once
// The test's own connection to a database that a loopback Firebird server
// serves: what a test sets up and reads back beside the sessions under test.
#include <string>

#include "platform/data/connection.h"
#include "platform/data/query.h"

class ServerDatabase {
 public:
  void Serve(const std::string& path, const std::string& port) {
    connection_.Param("Database", path);
    connection_.Param("Server", "127.0.0.1");
    connection_.Param("Port", port);
    connection_.Param("Protocol", "TCPIP");
    connection_.Param("User_Name", "SYSDBA");
    connection_.Param("Password", "plumtiger");
  }
  TFDConnection& Connection() { return connection_; }
  void Close() { connection_.Close(); }

  void Exec(const std::string& sql) {
    TFDQuery q(connection_, "exec");
    q.SQL(sql);
    q.ExecSQL();
  }
  // Table 5's head row, as opening it writes it.
  void MesaAberta() {
    Exec("insert into cabespera (mesa, vendedor, terminal, totalvenda)"
         " values ('5', '001', 'WEB', 0)");
  }
  // One item booked on table 5.
  void ItemLancado() {
    Exec("insert into mercespera (mesa, item, cdmrc, descrmerc, qtde, prvenda, desconto)"
         " values ('5', 1, '101', 'X-BURGUER', 1, 18.9, 0)");
  }
  // How many rows of table 5 that table holds.
  int Rows(const std::string& table) {
    TFDQuery q(connection_, "count");
    q.SQL("select count(*) as n from " + table + " where mesa = '5'");
    q.Open();
    return q.FieldByName("N").AsInteger();
  }

 private:
  TFDConnection connection_;
};

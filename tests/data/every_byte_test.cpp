// Every byte of the back office's code page through the layer and a real
// database: stored raw as the back office would, read as text, written back as
// that text, and stored again byte for byte as it was.
#include <gtest/gtest.h>

#include <string>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "tests/data/scratch_database.h"

namespace {

constexpr int kWhole = 256;  // the row that holds all 256 bytes in one text

TEST(EveryByte, ComesBackFromTheDatabaseAsItWasStored) {
  ScratchDatabase database{"create table t (id integer not null primary key, nome varchar(256))"};
  TFDConnection connection;
  database.Configure(connection);
  std::string bytes[kWhole + 1];
  for (int b = 0; b < kWhole; ++b) {
    bytes[b] = std::string(1, static_cast<char>(b));
    bytes[kWhole] += bytes[b];
  }

  TFDQuery raw(connection, "raw");
  raw.SQL("insert into t (id, nome) values (:id, :nome)");
  for (int id = 0; id <= kWhole; ++id) {
    raw.ParamByName("id").AsInteger(id);
    raw.ParamByName("nome").AsBytes(bytes[id]);
    raw.ExecSQL();
  }

  std::string texts[kWhole + 1];
  TFDQuery read(connection, "read");
  read.SQL("select id, nome from t");
  read.Open();
  for (; !read.Eof(); read.Next())
    texts[read.FieldByName("ID").AsInteger()] = read.FieldByName("NOME").AsString();
  read.Close();
  connection.ExecSQL("update t set nome = ''");

  TFDQuery write(connection, "write");
  write.SQL("update t set nome = :nome where id = :id");
  for (int id = 0; id <= kWhole; ++id) {
    write.ParamByName("nome").AsString(texts[id]);
    write.ParamByName("id").AsInteger(id);
    write.ExecSQL();
  }

  TFDQuery check(connection, "check");
  check.SQL("select id, cast(nome as blob sub_type 0) as stored from t order by id");
  check.Open();
  int rows = 0;
  for (; !check.Eof(); check.Next(), ++rows) {
    const int id = check.FieldByName("ID").AsInteger();
    EXPECT_EQ(check.FieldByName("STORED").AsBytes(), bytes[id]) << "byte " << id;
  }
  EXPECT_EQ(rows, kWhole + 1);
}

}  // namespace

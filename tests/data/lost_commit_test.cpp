// A commit whose connection is lost on its way, through a proxy that cuts it
// in front of a private loopback server: the row the transaction inserted,
// looked for on a fresh attachment, tells whether the commit took place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/data/connection.h"
#include "platform/data/database_error.h"
#include "platform/data/query.h"
#include "tests/data/commit_cut_proxy.h"
#include "tests/data/loopback_server.h"

namespace {

using Cut = CommitCutProxy::Cut;

class LostCommitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new LoopbackServer((std::filesystem::temp_directory_path() /
                                  ("tramonda-lost-commit-" + std::to_string(::getpid())))
                                     .string(),
                                 true);
    TFDConnection connection;
    Configure(connection, server_->Port());
    connection.ExecSQL(
        "create table itens (mesa varchar(4) not null, item integer not null, texto varchar(5),"
        " qtde float, quando timestamp, nada integer, nota blob sub_type text,"
        " primary key (mesa, item))");
  }
  static void TearDownTestSuite() {
    TFDConnection::DetachIdle("");
    delete server_;
  }

  static void Configure(TFDConnection& connection, const std::string& port) {
    connection.Param("Database", server_->Dir() + "/loopback.fdb");
    connection.Param("Server", "127.0.0.1");
    connection.Param("Port", port);
    connection.Param("Protocol", "TCPIP");
    connection.Param("User_Name", "SYSDBA");
    connection.Param("Password", "plumtiger");
  }

  // Rows of table `mesa`, read straight from the server.
  static int Rows(const std::string& mesa) {
    TFDConnection direct;
    Configure(direct, server_->Port());
    TFDQuery query(direct, "count");
    query.SQL("select count(*) as n from itens where mesa = :mesa");
    query.ParamByName("mesa").AsString(mesa);
    query.Open();
    return query.FieldByName("N").AsInteger();
  }

  // The rows once the cut commit had its effect: a commit that reached the
  // server may still be under way when the client hears of the cut.
  static int SettledRows(const std::string& mesa, int expected) {
    int rows = Rows(mesa);
    for (int wait = 0; wait < 100 && rows != expected; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      rows = Rows(mesa);
    }
    return rows;
  }

  static LoopbackServer* server_;
  CommitCutProxy proxy_{std::stoi(server_->Port())};
};

LoopbackServer* LostCommitTest::server_ = nullptr;

enum class Road { Explicit, Retaining, Automatic };

struct Case {
  const char* mesa;
  Road road;
  Cut cut;
  bool checkable;  // a fresh attachment can be made after the cut
  bool throws;
  int stored;
};

TEST_F(LostCommitTest, TheRowTheTransactionWroteTellsTheOutcome) {
  const Case cases[] = {
      // The server committed: found, so no failure.
      {"E1", Road::Explicit, Cut::AfterCommit, true, false, 1},
      {"R1", Road::Retaining, Cut::AfterCommit, true, false, 1},
      {"A1", Road::Automatic, Cut::AfterCommit, true, false, 1},
      // The commit never arrived: not found, the failure as it was.
      {"E2", Road::Explicit, Cut::BeforeCommit, true, true, 0},
      {"R2", Road::Retaining, Cut::BeforeCommit, true, true, 0},
      {"A2", Road::Automatic, Cut::BeforeCommit, true, true, 0},
      // Nothing to look on: the outcome is unknown and reported as a failure.
      {"E3", Road::Explicit, Cut::AfterCommit, false, true, 1},
      {"A3", Road::Automatic, Cut::AfterCommit, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesa);
    TFDConnection connection;
    Configure(connection, std::to_string(proxy_.Port()));
    TFDQuery itens(connection, "itens");
    itens.SQL("select * from itens");
    itens.UpdateTable("ITENS", "MESA;ITEM");
    itens.Open();
    bool threw = false;
    try {
      if (c.road != Road::Automatic) connection.StartTransaction();
      for (int item = 1; item <= 2; ++item) {  // the first row tells the outcome of both
        itens.Insert();
        itens.FieldByName("MESA").AsString(c.mesa);
        itens.FieldByName("ITEM").AsInteger(item);
        itens.FieldByName("TEXTO").AsString("longer than five");  // cut on write
        itens.FieldByName("QTDE").AsFloat(0.1);
        itens.FieldByName("QUANDO").AsDateTime({2025, 12, 15, 13, 45, 7, 123});
        itens.FieldByName("NADA").Clear();
        itens.FieldByName("NOTA").AsString("left out of the look");
        if (c.road == Road::Automatic) {
          proxy_.CutAtNextCommit(c.cut, !c.checkable);
          itens.Post();
          break;
        }
        itens.Post();
      }
      if (c.road != Road::Automatic) proxy_.CutAtNextCommit(c.cut, !c.checkable);
      if (c.road == Road::Retaining) connection.CommitRetaining();
      if (c.road == Road::Explicit) connection.Commit();
    } catch (const EDatabaseError&) {
      threw = true;
    }
    EXPECT_EQ(proxy_.Cuts(), &c - cases + 1) << "the commit was cut";
    proxy_.Refuse(false);
    EXPECT_EQ(threw, c.throws);
    EXPECT_FALSE(connection.Connected()) << "the failing attachment is dropped";
    const int stored = c.stored * (c.road == Road::Automatic ? 1 : 2);
    EXPECT_EQ(c.throws ? SettledRows(c.mesa, stored) : Rows(c.mesa), stored);
    itens.Close();
    itens.Open();
    EXPECT_TRUE(connection.Connected()) << "the next statement attaches anew";
  }
}

}  // namespace

// The connection on a fresh embedded database: automatic commit, explicit and
// scoped transactions, closing, a lost attachment and connect failures.
#include "platform/data/connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/data/database_error.h"
#include "platform/data/query.h"
#include "tests/data/killed_attachment.h"
#include "tests/data/scratch_database.h"
#include "tests/data/silent_listener.h"

namespace {

// Both connections are configured but not opened, so each test starts unconnected; the first
// statement connects (see the first test).
class ConnectionTest : public ::testing::Test {
 protected:
  ConnectionTest() {
    database_.Configure(connection_);
    database_.Configure(other_);
  }

  // The count runs in whatever transaction the connection is in, so a connection sees its own
  // uncommitted rows.
  static int Count(TFDConnection& connection) {
    TFDQuery query(connection, "count");
    query.SQL("select count(*) from mesas");
    query.Open();
    return query.Fields(0).AsInteger();
  }

  static void Insert(TFDConnection& connection, const std::string& mesa) {
    TFDQuery query(connection, "insert");
    query.SQL("insert into mesas (mesa) values (:mesa)");
    query.ParamByName("mesa").AsString(mesa);
    query.ExecSQL();
  }

  // The scratch database is built with the table before the constructor body configures either
  // connection against it.
  ScratchDatabase database_{"create table mesas (mesa varchar(40) not null primary key)"};
  TFDConnection connection_;
  TFDConnection other_;  // another session on the same database
};

TEST_F(ConnectionTest, ConnectsOnDemandAndCommitsEachStatementOnItsOwn) {
  EXPECT_FALSE(connection_.Connected());
  // Commit on an unconnected connection connects it and leaves no transaction open.
  connection_.Commit();  // connects; nothing to commit
  EXPECT_TRUE(connection_.Connected());
  EXPECT_FALSE(connection_.InTransaction());
  Insert(connection_, "1");
  // The other session sees the row without any Commit: the insert was committed on its own.
  EXPECT_EQ(Count(other_), 1);
}

TEST_F(ConnectionTest, AnExplicitTransactionIsSeenByOthersOnlyAfterCommit) {
  connection_.StartTransaction();
  EXPECT_TRUE(connection_.InTransaction());
  // A second StartTransaction while one is open throws rather than nesting.
  EXPECT_THROW(connection_.StartTransaction(), EDatabaseError);
  Insert(connection_, "1");
  EXPECT_EQ(Count(connection_), 1);  // its own work
  EXPECT_EQ(Count(other_), 0);
  // CommitRetaining publishes row 1 and keeps the transaction open, so the later Rollback undoes
  // only row 2.
  connection_.CommitRetaining();
  EXPECT_TRUE(connection_.InTransaction());
  EXPECT_EQ(Count(other_), 1);
  Insert(connection_, "2");
  connection_.Rollback();
  EXPECT_FALSE(connection_.InTransaction());
  EXPECT_EQ(Count(other_), 1);
  connection_.StartTransaction();
  Insert(connection_, "3");
  connection_.Commit();
  // The other session now sees rows 1 and 3.
  EXPECT_EQ(Count(other_), 2);
}

TEST_F(ConnectionTest, ATransactionScopeRollsBackWhenAnExceptionEscapes) {
  try {
    TTransactionScope scope(connection_);
    Insert(connection_, "1");
    Insert(connection_, "1");  // the key exists: the database refuses
    scope.Commit();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.ClassName(), "EFirebirdError");
  }
  // The scope was left by the exception without Commit, so its end rolled back the first insert as
  // well.
  EXPECT_FALSE(connection_.InTransaction());
  EXPECT_EQ(Count(other_), 0);  // the first insert went too
  {
    TTransactionScope scope(connection_);
    Insert(connection_, "2");
    scope.Commit();
  }
  EXPECT_EQ(Count(other_), 1);
}

TEST_F(ConnectionTest, CloseCommitsClosesEveryQueryAndKeepsStatements) {
  Insert(connection_, "1");
  TFDQuery query(connection_, "qryLogin");
  query.SQL("select mesa from mesas");
  query.Open();
  connection_.StartTransaction();
  Insert(connection_, "2");
  connection_.Close();
  EXPECT_FALSE(connection_.Connected());
  // Close commits the open transaction, deactivates the query and leaves its fields reading empty.
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.FieldByName("MESA").AsString(), "");
  EXPECT_EQ(Count(other_), 2);  // the open transaction was committed
  // Opening the query reconnects the connection it belongs to.
  query.Open();                 // the same statement, connecting again
  EXPECT_EQ(query.RecordCount(), 2);
}

// A commit that fails at Close (work the database refuses only then, or an
// attachment killed under it) still leaves no attachment and no open query
// behind: the next Open connects afresh, and nothing of the refused work stays.
TEST_F(ConnectionTest, ACloseWhoseCommitFailsStillGivesTheAttachmentUp) {
  // There are two ways for the commit at Close to fail. In the first, the other session reads the
  // table and so holds it while the drop waits for the commit. In the second, the connection's
  // attachment is killed from the other session.
  const std::function<void()> failures[] = {
      [&] {  // refused at commit: the other session holds the table in use
        Count(other_);
        connection_.ExecSQL("drop table mesas");
      },
      [&] { KillAttachment(other_, AttachmentId(connection_)); },
  };
  for (const auto& failure : failures) {
    TFDQuery query(connection_, "qryLogin");
    query.SQL("select mesa from mesas");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 0);
    connection_.StartTransaction();
    Insert(connection_, "1");
    failure();
    EXPECT_THROW(connection_.Close(), EDatabaseError);
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(connection_.Connected());
    EXPECT_FALSE(connection_.InTransaction());
    // Both the insert and the drop are gone, and row 1 never reached the other session.
    EXPECT_EQ(Count(other_), 0) << "the refused work was rolled back";
    query.Open();
    EXPECT_EQ(query.RecordCount(), 0);
    // This Close leaves the connection unconnected, so the next failure case starts like the
    // first.
    connection_.Close();
  }
}

TEST_F(ConnectionTest, OnlyAStatementThatChangesRowsWritesToDisk) {
  // Pages the session's attachment has written so far, seen by the other session.
  const auto written = [&, id = AttachmentId(connection_)] {
    TFDQuery writes(other_, "writes");
    writes.SQL(
        "select i.mon$page_writes from mon$attachments a join mon$io_stats i"
        " on i.mon$stat_id = a.mon$stat_id where a.mon$attachment_id = :id");
    writes.ParamByName("id").AsInteger(id);
    other_.StartTransaction();
    writes.Open();
    const int64_t pages = std::stoll(writes.Fields(0).AsString());
    other_.Commit();
    return pages;
  };
  struct Case {
    const char* sql;
    bool writes;  // pages written for it
    int rows;     // in the table afterwards, seen by the other session
  } cases[] = {
      {"delete from mesas where mesa = 'none'", false, 2},
      {"select mesa from mesas", false, 2},
      {"delete from mesas where mesa = '1'", true, 1},
      {"insert into mesas (mesa) values ('3')", true, 2},
      {"delete from mesas", true, 0},
  };
  Insert(connection_, "1");
  Insert(connection_, "2");
  TFDQuery statement(connection_, "Query");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    statement.SQL(c.sql);
    const int64_t before = written();
    statement.ExecSQL();
    EXPECT_EQ(written() > before, c.writes);
    EXPECT_EQ(Count(other_), c.rows);
  }
  // Inside an explicit transaction a delete stays part of it.
  Insert(connection_, "4");
  connection_.StartTransaction();
  statement.SQL("delete from mesas");
  statement.ExecSQL();
  EXPECT_EQ(Count(other_), 1);
  connection_.Rollback();
  EXPECT_EQ(Count(other_), 1);
}

TEST_F(ConnectionTest, ALostAttachmentFailsClearlyAndTheNextOpenConnectsAgain) {
  ExpectAKilledAttachmentIsMadeAgain(connection_, other_);
}

TEST_F(ConnectionTest, StatementsArePreparedOncePerAttachment) {
  TFDQuery query(connection_, "Query");
  query.SQL("select current_connection as id from mesas where mesa = cast(:mesa as varchar(8191))");
  const auto reopen = [&](int times) {
    for (int i = 0; i < times; ++i) {
      query.Close();
      query.ParamByName("mesa").AsString(std::to_string(i));
      query.Open();
    }
  };
  // This lists the count and the lowest and highest statement ids over every user attachment
  // except the other session's own. An unchanged string means no statement was prepared.
  const auto prepared = [&] {  // seen from another attachment, in a fresh monitoring snapshot
    TFDQuery count(other_, "count");
    count.SQL(
        "select count(*) || ' ' || min(s.mon$statement_id) || '-' || max(s.mon$statement_id)"
        " from mon$statements s join mon$attachments a"
        " on a.mon$attachment_id = s.mon$attachment_id"
        " where a.mon$attachment_id <> current_connection and a.mon$system_flag = 0");
    other_.StartTransaction();
    count.Open();
    const std::string statements = count.Fields(0).AsString();
    other_.Commit();
    return statements;
  };
  reopen(1);
  const std::string once = prepared();
  // Five reopens with new parameter values prepare nothing new.
  reopen(5);
  EXPECT_EQ(prepared(), once);  // the same statements, none new
  Insert(connection_, "1");
  const std::string withInsert = prepared();
  EXPECT_NE(withInsert, once);
  // The second Insert builds a fresh query with the same SQL yet adds no statement: preparation is
  // per attachment, not per query object.
  Insert(connection_, "2");
  EXPECT_EQ(prepared(), withInsert);
}

TEST_F(ConnectionTest, ConnectFailuresAreClearErrors) {
  struct Case {
    const char* param;
    const char* value;
    const char* className;
    const char* inMessage;
  } cases[] = {
      {"Database", "/nonexistent/folder/x.fdb", "EFirebirdError", "/nonexistent/folder/x.fdb"},
      {"CodePage", "NO_SUCH_PAGE", "EDatabaseError", "NO_SUCH_PAGE"}};
  // A bad database path fails as a Firebird error, while an unknown code page fails as a plain
  // database error. Both messages name the bad value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TFDConnection connection;
    database_.Configure(connection);
    connection.Param(c.param, c.value);
    // The value is stored before the Open is tried.
    EXPECT_EQ(connection.Param(c.param), c.value);
    try {
      connection.Open();
      ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.ClassName(), c.className);
      EXPECT_NE(e.Message().find(c.inMessage), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(connection.Connected());
  }
}

TEST(ConnectionOverTheNetwork, AServerThatIsGoneOrSilentGivesUpWithAClearMessage) {
  SilentListener silent;
  int closedPort;
  {
    SilentListener gone;
    // The listener is destroyed at the end of this block, leaving its port with nobody listening.
    closedPort = gone.Port();
  }
  struct Case {
    const char* name;
    int port;
    const char* message;
  } cases[] = {
      {"nobody listens", closedPort, "Não foi possível conectar ao servidor de banco de dados"},
      {"never answers", silent.Port(),
       "Não foi possível conectar ao servidor de banco de dados (sem resposta em 1 s)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFDConnection connection;
    connection.Param("Database", "/tmp/nowhere.fdb");
    connection.Param("Server", "127.0.0.1");
    connection.Param("Port", std::to_string(c.port));
    connection.Param("User_Name", "SYSDBA");
    connection.Param("Password", "plumtiger");
    connection.Param("ConnectTimeout", "1");
    try {
      connection.Open();
      ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& e) {
      // rfind at position 0 checks that the message starts with the expected text. The silent
      // server's message adds the 1 s timeout set by ConnectTimeout.
      EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << e.Message();
      // The password must not appear in any connect error.
      EXPECT_EQ(e.Message().find("plumtiger"), std::string::npos);
    }
    EXPECT_FALSE(connection.Connected());
  }
}

// Parameter names ignore case, so the last set wins: "SERVER" overwrites "server". An unset
// parameter reads as empty.
TEST_F(ConnectionTest, ParamsAreNamedWithoutCase) {
  TFDConnection connection;
  EXPECT_EQ(connection.Param("Server"), "");
  connection.Param("server", "host1");
  connection.Param("SERVER", "host2");
  EXPECT_EQ(connection.Param("Server"), "host2");
}

TEST_F(ConnectionTest, SessionsWorkInParallelEachOnItsOwnConnection) {
  constexpr int kSessions = 4, kRows = 25;
  std::vector<std::thread> sessions;
  std::atomic<int> failures{0};
  for (int s = 0; s < kSessions; ++s)
    sessions.emplace_back([&, s] {
      // Failures are counted instead of thrown, since an exception leaving a thread's function
      // would end the process.
      try {
        TFDConnection connection;
        database_.Configure(connection);
        TFDQuery find(connection, "find");
        find.SQL("select mesa from mesas where mesa = cast(:mesa as varchar(8191))");
        for (int i = 0; i < kRows; ++i) {
          // The keys carry non-ASCII characters, so the check also covers their round trip through
          // the parameter and the field.
          const std::string mesa = std::to_string(s) + "-" + std::to_string(i) + "-ÇÃ";
          Insert(connection, mesa);
          find.Close();
          find.ParamByName("mesa").AsString(mesa);
          find.Open();
          if (find.FieldByName("MESA").AsString() != mesa) ++failures;
        }
      } catch (const std::exception&) {
        ++failures;
      }
    });
  for (std::thread& session : sessions) session.join();
  EXPECT_EQ(failures, 0);
  // 4 sessions × 25 rows = 100 rows, read on the fixture's connection.
  EXPECT_EQ(Count(connection_), kSessions * kRows);
}

TEST(AttachmentString, FollowsTheProtocolAndServer) {
  struct Case {
    const char *server, *protocol, *expected;
  } cases[] = {
      {"localhost", "Local", "localhost/3050:c:\\dados\\estoque.fdb"},
      {"srv", "TCPIP", "srv/3050:c:\\dados\\estoque.fdb"},
      {"srv", "tcpip", "srv/3050:c:\\dados\\estoque.fdb"},
      {"srv", "anything", "srv/3050:c:\\dados\\estoque.fdb"},
      {"srv", "NetBEUI", "\\\\srv@3050\\c:\\dados\\estoque.fdb"},
      {"srv", "netbeui", "\\\\srv@3050\\c:\\dados\\estoque.fdb"},
      {"srv", "SPX", "srv@c:\\dados\\estoque.fdb"},
      {"srv", "spx", "srv@c:\\dados\\estoque.fdb"},
      {"", "Local", "c:\\dados\\estoque.fdb"},
      {"", "local", "c:\\dados\\estoque.fdb"},
      {"", "anything", "c:\\dados\\estoque.fdb"},
  };
  // Protocol names ignore case. TCPIP, Local and unknown names give server/port:path; NetBEUI
  // gives the \\server@port\path form; SPX drops the port. An empty server gives the bare path
  // whatever the protocol.
  for (const Case& c : cases)
    EXPECT_EQ(
        TFDConnection::AttachmentString("c:\\dados\\estoque.fdb", c.server, "3050", c.protocol),
        c.expected)
        << c.server << " " << c.protocol;
}

}  // namespace

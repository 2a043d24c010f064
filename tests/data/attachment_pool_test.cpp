// The pool behind Close and Open on a fresh embedded database: the attachment
// and its prepared statements are kept, a connection gets its own attachment
// back, other parameters get their own attachment, no transaction passes from
// one user of an attachment to the next, and a destroyed connection detaches.
#include "platform/data/attachment_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "tests/data/killed_attachment.h"
#include "tests/data/scratch_database.h"

namespace {

class AttachmentPoolTest : public ::testing::Test {
 protected:
  AttachmentPoolTest() {
    database_.Configure(admin_);
    admin_.Open();  // before the test's own connections give attachments back
  }

  static std::string Scalar(TFDConnection& connection, const std::string& sql) {
    TFDQuery query(connection, "scalar");
    query.SQL(sql);
    query.Open();
    return query.Fields(0).AsString();
  }

  static void Insert(TFDConnection& connection, const std::string& mesa) {
    TFDQuery query(connection, "insert");
    query.SQL("insert into mesas (mesa) values (:mesa)");
    query.ParamByName("mesa").AsString(mesa);
    query.ExecSQL();
  }

  int Count() { return std::stoi(Scalar(admin_, "select count(*) from mesas")); }

  // The statements prepared on that attachment, in a fresh monitoring snapshot.
  int Prepared(int id) {
    TFDQuery count(admin_, "prepared");
    count.SQL("select count(*) from mon$statements where mon$attachment_id = :id");
    count.ParamByName("id").AsInteger(id);
    admin_.StartTransaction();
    count.Open();
    const int statements = count.Fields(0).AsInteger();
    admin_.Commit();
    return statements;
  }

  ScratchDatabase database_{"create table mesas (mesa varchar(40) not null primary key)"};
  TFDConnection admin_;  // the database administrator's own attachment
};

TEST_F(AttachmentPoolTest, CloseAndOpenKeepTheAttachmentAndItsStatements) {
  TFDConnection connection;
  database_.Configure(connection);
  TFDQuery query(connection, "qryLogin");
  query.SQL("select mesa from mesas where mesa = cast(:mesa as varchar(8191))");
  query.ParamByName("mesa").AsString("1");
  query.Open();
  const int id = AttachmentId(connection);
  const int statements = Prepared(id);
  for (int refresh = 0; refresh < 3; ++refresh) {
    connection.Commit();
    connection.Close();
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(query.Active());
    connection.Open();
    query.Open();
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_EQ(AttachmentId(connection), id);
  }
  EXPECT_EQ(Prepared(id), statements);  // none prepared again

  // Another connection with the same parameters takes it once it is given back.
  connection.Close();
  TFDConnection next;
  database_.Configure(next);
  EXPECT_EQ(AttachmentId(next), id);
}

// Starting a transaction is a synchronous disk write in SuperClassic: a
// connection that closes and opens again keeps its read transaction, which
// sees what a new one would; the monitoring tables are still read as of now.
TEST_F(AttachmentPoolTest, AConnectionGetsItsOwnAttachmentBackWithItsReadTransaction) {
  const std::string kTransaction = "select current_transaction from rdb$database";
  const std::string kAttachments = "select count(*) from mon$attachments";
  TFDConnection waiter, other;
  database_.Configure(waiter);
  database_.Configure(other);
  const int id = AttachmentId(waiter);
  const std::string transaction = Scalar(waiter, kTransaction);
  Scalar(other, kTransaction);
  waiter.Close();
  other.Close();  // the last given: the next stranger would get it

  waiter.Open();
  EXPECT_EQ(AttachmentId(waiter), id);
  EXPECT_EQ(Scalar(waiter, kTransaction), transaction);
  Insert(admin_, "1");  // committed elsewhere meanwhile
  EXPECT_EQ(Scalar(waiter, "select count(*) from mesas"), "1");

  const int attachments = std::stoi(Scalar(waiter, kAttachments));
  TFDConnection newcomer;  // other parameters: a new attachment
  database_.Configure(newcomer);
  newcomer.Param("PageBuffers", "60");
  newcomer.Open();
  EXPECT_EQ(std::stoi(Scalar(waiter, kAttachments)), attachments + 1);

  // Taken by another connection, it starts that one's reads afresh.
  const std::string last = Scalar(waiter, kTransaction);
  waiter.Close();
  TFDConnection next;
  database_.Configure(next);
  EXPECT_EQ(AttachmentId(next), id);
  EXPECT_NE(Scalar(next, kTransaction), last);
}

TEST_F(AttachmentPoolTest, OtherParametersGetTheirOwnAttachment) {
  struct Case {
    const char *param, *value;
    bool shared;
  } cases[] = {
      {"User_Name", "SYSDBA", true},   {"user_name", "sysdba", false},
      {"Password", "other", false},    {"CodePage", "ISO8859_1", false},
      {"PageBuffers", "60", false},    {"Server", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + "=" + c.value);
    TFDConnection first;
    database_.Configure(first);
    const int id = AttachmentId(first);
    first.Close();  // given back
    TFDConnection second;
    database_.Configure(second);
    second.Param(c.param, c.value);
    EXPECT_EQ(AttachmentId(second) == id, c.shared);
  }
}

TEST_F(AttachmentPoolTest, NoTransactionPassesToTheNextUser) {
  TFDConnection waiter;
  database_.Configure(waiter);
  waiter.StartTransaction();
  Insert(waiter, "1");
  const int id = AttachmentId(waiter);
  const std::string transaction = Scalar(waiter, "select current_transaction from rdb$database");
  waiter.Close();
  EXPECT_EQ(Count(), 1);  // committed by the Close

  TFDConnection next;
  database_.Configure(next);
  EXPECT_EQ(AttachmentId(next), id);
  EXPECT_FALSE(next.InTransaction());
  EXPECT_NE(Scalar(next, "select current_transaction from rdb$database"), transaction);
  next.Rollback();  // nothing of the first user's to undo
  EXPECT_EQ(Count(), 1);

  // A connection destroyed inside a transaction rolls it back and detaches: an
  // ended session leaves nothing behind, not even an idle attachment.
  int ended = 0;
  {
    TFDConnection session;
    database_.Configure(session);
    session.StartTransaction();
    Insert(session, "2");
    ended = AttachmentId(session);
  }
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Scalar(admin_, "select count(*) from mon$attachments where mon$attachment_id = " +
                               std::to_string(ended)),
            "0");
}

TEST_F(AttachmentPoolTest, AKilledAttachmentIsReplacedInUseAndInThePool) {
  TFDConnection connection;
  database_.Configure(connection);
  ExpectAKilledAttachmentIsMadeAgain(connection, admin_);
}

}  // namespace

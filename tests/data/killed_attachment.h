#pragma once
// Kills the attachment behind `connection` from `admin`, as a database
// administrator would, while it is in use and while it waits in the pool: the
// next read fails with the database's message, the next Open attaches again.
#include <gtest/gtest.h>

#include "platform/data/connection.h"
#include "platform/data/database_error.h"
#include "platform/data/query.h"

inline int AttachmentId(TFDConnection& connection) {
  TFDQuery query(connection, "id");
  query.SQL("select current_connection as id from rdb$database");
  query.Open();
  return query.FieldByName("ID").AsInteger();
}

inline void KillAttachment(TFDConnection& admin, int id) {
  TFDQuery kill(admin, "kill");
  kill.SQL("delete from mon$attachments where mon$attachment_id = :id");
  kill.ParamByName("id").AsInteger(id);
  kill.ExecSQL();
}

inline void ExpectAKilledAttachmentIsMadeAgain(TFDConnection& connection, TFDConnection& admin) {
  TFDQuery query(connection, "Query");
  query.SQL("select current_connection as id from rdb$database");
  query.Open();
  const int id = query.FieldByName("ID").AsInteger();

  KillAttachment(admin, id);

  query.Close();
  query.Open();  // prepared already: the rows are read at the first look at them
  try {
    query.FieldByName("ID").AsInteger();
    ADD_FAILURE() << "the killed attachment still answered";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.ClassName(), "EFirebirdError");
    EXPECT_NE(e.Message().find("connection"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(connection.Connected());
  EXPECT_FALSE(query.Active());
  query.Open();
  EXPECT_TRUE(connection.Connected());
  const int again = query.FieldByName("ID").AsInteger();
  EXPECT_NE(again, id);

  // Killed while it waits in the pool: the ping at the next Open notices it.
  connection.Close();
  KillAttachment(admin, again);
  connection.Open();
  EXPECT_TRUE(connection.Connected());
  const int third = AttachmentId(connection);
  EXPECT_NE(third, again);
  connection.Close();
  connection.Open();
  EXPECT_EQ(AttachmentId(connection), third);  // an attachment that answers is kept
}

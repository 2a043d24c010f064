#pragma once
// Kills the attachment behind `connection` from `admin`, as a database
// administrator would, and checks that the next read fails with the database's
// message while the next Open attaches again.
#include <gtest/gtest.h>

#include "platform/data/connection.h"
#include "platform/data/database_error.h"
#include "platform/data/query.h"

inline void ExpectAKilledAttachmentIsMadeAgain(TFDConnection& connection, TFDConnection& admin) {
  TFDQuery query(connection, "Query");
  query.SQL("select current_connection as id from rdb$database");
  query.Open();
  const int id = query.FieldByName("ID").AsInteger();

  TFDQuery kill(admin, "kill");
  kill.SQL("delete from mon$attachments where mon$attachment_id = :id");
  kill.ParamByName("id").AsInteger(id);
  kill.ExecSQL();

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
  EXPECT_NE(query.FieldByName("ID").AsInteger(), id);
}

// An attachment over TCP/IP to the private loopback server that ctest starts
// (fixture firebird_loopback; TRAMONDA_LOOPBACK_DIR names its folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/data/connection.h"
#include "platform/data/database_error.h"
#include "platform/data/query.h"
#include "tests/data/killed_attachment.h"

namespace {

// Each test skips itself unless the loopback folder is named in the environment; otherwise it
// reads the server's port and database path from that folder and builds its own connections
// through Configure.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TRAMONDA_LOOPBACK_DIR");
    // Outside ctest the variable is unset, so the tests are skipped rather than failing on a
    // server that is not there.
    if (!dir) GTEST_SKIP() << "runs under ctest, which starts the loopback server";
    // The port stays as text, read from the file "port" that the server leaves in the folder; if
    // the file cannot be read, port_ stays empty.
    std::ifstream(std::string(dir) + "/port") >> port_;
    database_ = std::string(dir) + "/loopback.fdb";
  }

  // The protocol is the only setting left to the caller, so a test can ask for Local while still
  // naming a TCP server and port.
  void Configure(TFDConnection& connection, const std::string& protocol) const {
    connection.Param("DriverID", "FB");
    connection.Param("Database", database_);
    connection.Param("Server", "127.0.0.1");
    connection.Param("Port", port_);
    connection.Param("Protocol", protocol);
    connection.Param("User_Name", "SYSDBA");
    connection.Param("Password", "plumtiger");
  }

  std::string port_, database_;
};

// Server and Port are set, and the test expects mon$remote_protocol to report TCPv4 even though
// the protocol asked for is Local.
TEST_F(LoopbackTest, AttachesOverTcpEvenWithProtocolLocal) {
  TFDConnection connection;
  Configure(connection, "Local");
  TFDQuery query(connection, "Query");
  query.SQL(
      "select mon$remote_protocol as protocol from mon$attachments where mon$attachment_id = "
      "current_connection");
  query.Open();
  EXPECT_EQ(query.FieldByName("PROTOCOL").AsString(), "TCPv4");

  connection.ExecSQL(
      "recreate table loop_texts (id integer not null primary key, texto varchar(10))");
  TFDQuery insert(connection, "insert");
  insert.SQL("insert into loop_texts (id, texto) values (1, :texto)");
  // The text is 20 characters and the column holds 10, so "AÇÃO com m" is kept, and octet_length
  // 10 shows one byte for each character, Ç and Ã included.
  insert.ParamByName("texto").AsString("AÇÃO com mais de dez");
  insert.ExecSQL();
  TFDQuery read(connection, "read");
  read.SQL("select texto, octet_length(texto) as bytes from loop_texts");
  read.Open();
  EXPECT_EQ(read.FieldByName("TEXTO").AsString(), "AÇÃO com m");
  EXPECT_EQ(read.FieldByName("BYTES").AsInteger(), 10);
}

TEST_F(LoopbackTest, AWrongPasswordIsRefusedByTheServer) {
  TFDConnection connection;
  Configure(connection, "TCPIP");
  // This Param call comes after Configure, so it replaces the password Configure set.
  connection.Param("Password", "wrong");
  try {
    connection.Open();
    FAIL() << "attached with a wrong password";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.ClassName(), "EFirebirdError");
    EXPECT_NE(e.Message().find("user name and password"), std::string::npos) << e.Message();
    // The message must not contain the wrong password.
    EXPECT_EQ(e.Message().find("wrong"), std::string::npos);  // never echoed
  }
}

// Two attachments on the same server: admin deletes the other's row in mon$attachments through the
// shared helper.
TEST_F(LoopbackTest, AKilledAttachmentIsMadeAgainByTheNextOpen) {
  TFDConnection connection, admin;
  Configure(connection, "TCPIP");
  Configure(admin, "TCPIP");
  ExpectAKilledAttachmentIsMadeAgain(connection, admin);
}

}  // namespace

/*
 * Builds a throwaway database by making a unique folder under the system temp directory, creating
 * the file inside it, running each schema statement in order on one connection and closing it. The
 * destructor detaches idle attachments and then removes the whole folder, ignoring errors.
 */
#include "tests/data/scratch_database.h"

#include <stdlib.h>

#include <stdexcept>

ScratchDatabase::ScratchDatabase(std::initializer_list<std::string_view> schema) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tramonda-data-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so after the call pattern holds the real folder name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  path_ = (folder_ / "test.fdb").string();
  TFDConnection::CreateDatabase(path_);
  TFDConnection connection;
  Configure(connection);
  for (std::string_view statement : schema) connection.ExecSQL(statement);
  connection.Close();
}

ScratchDatabase::~ScratchDatabase() {
  TFDConnection::DetachIdle(path_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void ScratchDatabase::Configure(TFDConnection& connection) const {
  connection.Param("DriverID", "FB");
  connection.Param("Database", path_);
  connection.Param("User_Name", "SYSDBA");
  connection.Param("Password", "plumtiger");
  connection.Param("CodePage", "WIN1252");
}

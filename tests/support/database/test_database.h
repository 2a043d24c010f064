#pragma once
// A fresh embedded database for one test: its own file in a unique temporary
// directory, a copy of the database that tramonda-createdb built from
// db/schema.sql (with the demo restaurant when asked), removed with the
// object. Other attachments to it must be closed first.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/field_value.h"

class TestDatabase {
 public:
  enum Content { kSchema, kDemo };
  explicit TestDatabase(Content content = kSchema);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& Path() const { return path_; }
  // The fixture's own attachment, for the test's setup and checks (automatic commit).
  TFDConnection& Connection() { return connection_; }

  // Values of a statement's ":name" parameters: {{"mesa", "5"}, {"total", 12.5}}.
  using Params = std::vector<std::pair<std::string, FieldValue>>;
  // Runs one statement that returns no rows.
  void Exec(const std::string& sql, const Params& params = {});
  // The rows of a table, or of those matching a condition:
  // Count("cabespera", "where mesa = :mesa", {{"mesa", "5"}}).
  int Count(const std::string& table, const std::string& where = "", const Params& params = {});
  // The first column of the first row as text (TField::AsString); "" for no row or null.
  std::string Scalar(const std::string& sql, const Params& params = {});

 private:
  std::filesystem::path dir_;
  std::string path_;
  TFDConnection connection_;
};

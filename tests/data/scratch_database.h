#pragma once
// A fresh database file in a private temporary folder, made from the statements
// given; the folder goes with the object. Connections to it must be gone first.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/data/connection.h"

class ScratchDatabase {
 public:
  explicit ScratchDatabase(std::initializer_list<std::string_view> schema);
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  const std::string& Path() const { return path_; }
  // Points the connection at this database (embedded engine, code page WIN1252).
  void Configure(TFDConnection& connection) const;

 private:
  std::filesystem::path folder_;
  std::string path_;
};

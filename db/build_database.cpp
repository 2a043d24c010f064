/*
 * Builds a Tramonda database file from the files under kDbDir. CreateTramondaDatabase creates the
 * file, runs RunSchema on one connection and then LoadDemoData when asked, and removes the file on
 * any failure. RunSchema runs the statements of schema.sql in one transaction. LoadDemoData parses
 * demo.txt into DemoTable blocks and inserts their rows, with blob columns read from pictures/. It
 * then moves GEN_CLIENTE up to the highest client code, all in one transaction.
 */
#include "db/build_database.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/query.h"

namespace {

// Set from the TRAMONDA_DB_DIR macro at build time; every file below is read under it.
const std::filesystem::path kDbDir = TRAMONDA_DB_DIR;

// Opened in binary, so CR bytes reach the parsers unchanged; a file that cannot be opened throws
// std::runtime_error naming the path.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const auto bar = line.find('|', start);
    // With no bar left, npos - start takes the rest of the line, so "a||b" gives "a", "", "b".
    // Fields are not trimmed.
    fields.push_back(line.substr(start, bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// Table and column names are pasted into SQL text below, so only a letter followed by letters,
// digits or underscores passes.
bool IsIdentifier(const std::string& name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// One table of demo.txt: its columns and rows, each row with its line number.
struct DemoTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::pair<int, std::vector<std::string>>> rows;
};

// Each block is a "table NAME" line, then a header of column names split at "|", then rows with as
// many fields. Blank lines and lines with "#" in the first column are skipped, and every error
// throws with the 1-based line number.
std::vector<DemoTable> ParseDemo(const std::string& text) {
  std::vector<DemoTable> tables;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error("demo.txt line " + std::to_string(number) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++number;
    // ReadFile keeps CRs, so CRLF lines lose theirs here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty() || line[0] == '#') continue;
    if (line.rfind("table ", 0) == 0) {
      const std::string name = Trim(line.substr(6));
      if (!IsIdentifier(name)) fail("not a table name: " + name);
      tables.push_back({name, {}, {}});
      continue;
    }
    if (tables.empty()) fail("a row before the first \"table\" line");
    DemoTable& table = tables.back();
    std::vector<std::string> fields = SplitFields(line);
    if (table.columns.empty()) {
      for (const std::string& column : fields) {
        if (!IsIdentifier(column)) fail("not a column name: " + column);
      }
      table.columns = std::move(fields);
    } else if (fields.size() != table.columns.size()) {
      fail(std::to_string(fields.size()) + " fields where the header names " +
           std::to_string(table.columns.size()));
    } else {
      table.rows.emplace_back(number, std::move(fields));
    }
  }
  return tables;
}

std::string Join(const std::vector<std::string>& names, const std::string& prefix) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + prefix + name;
  return joined;
}

// Which columns of the table are blobs, as the database declares them.
std::vector<bool> BlobColumns(TFDConnection& connection, const DemoTable& table) {
  TFDQuery shape(connection, "shape");
  // The always-false condition returns no rows, only the column types the database declares.
  shape.SQL("select " + Join(table.columns, "") + " from " + table.name + " where 1 = 0");
  shape.Open();
  std::vector<bool> blobs;
  for (const std::string& column : table.columns) {
    blobs.push_back(shape.FieldByName(column).DataType() == TFieldType::Blob);
  }
  return blobs;
}

void InsertRows(TFDConnection& connection, const DemoTable& table) {
  const std::vector<bool> blobs = BlobColumns(connection, table);
  TFDQuery insert(connection, "insert");
  insert.SQL("insert into " + table.name + " (" + Join(table.columns, "") + ") values (" +
             Join(table.columns, ":") + ")");
  for (const auto& [line, fields] : table.rows) {
    for (size_t i = 0; i < fields.size(); ++i) {
      TParam& param = insert.ParamByName(table.columns[i]);
      // An empty field is null for any column type; a blob field names a file under pictures/.
      if (fields[i].empty()) {
        param.Clear();
      } else if (blobs[i]) {
        param.AsBytes(ReadFile(kDbDir / "pictures" / fields[i]));
      } else {
        param.AsString(fields[i]);
      }
    }
    try {
      insert.ExecSQL();
    } catch (const std::exception& e) {
      // The row's demo.txt line is added to the database's message.
      throw std::runtime_error("demo.txt line " + std::to_string(line) + ": " + e.what());
    }
  }
}

// The statements of a script: split at ";" outside quotes, "--" comments dropped.
std::vector<std::string> SplitStatements(const std::string& script) {
  std::vector<std::string> statements;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      // The loop's ++i skips the newline, which is kept as one "\n" so the lines stay apart; a
      // comment with no newline after it ends the scan.
      i = script.find('\n', i);
      if (i == std::string::npos) break;
      current += '\n';
    } else if (!quoted && c == ';') {
      if (!Trim(current).empty()) statements.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!Trim(current).empty()) statements.push_back(Trim(current));
  return statements;
}

}  // namespace

void RunSchema(TFDConnection& connection) {
  // One commit for all the DDL: each commit of a fresh database costs about 10 ms.
  TTransactionScope transaction(connection);
  for (const std::string& statement : SplitStatements(ReadFile(kDbDir / "schema.sql"))) {
    connection.ExecSQL(statement);
  }
  transaction.Commit();
}

void LoadDemoData(TFDConnection& connection) {
  // Parsed whole before the transaction starts, so a malformed demo.txt writes nothing.
  const std::vector<DemoTable> tables = ParseDemo(ReadFile(kDbDir / "demo.txt"));
  TTransactionScope transaction(connection);
  for (const DemoTable& table : tables) InsertRows(connection, table);
  TFDQuery generator(connection, "generator");
  generator.SQL(
      "select gen_id(GEN_CLIENTE, (select coalesce(max(cdclie), 0) from clientes)"
      " - gen_id(GEN_CLIENTE, 0)) from rdb$database");
  generator.Open();
  generator.First();  // the select's work is what is wanted: run it before the commit
  transaction.Commit();
}

void CreateTramondaDatabase(const std::string& path, bool withDemo) {
  if (std::filesystem::exists(path)) {
    throw std::runtime_error(path + " exists already; remove it or name another file");
  }
  TFDConnection::CreateDatabase(path);
  try {
    // Destroyed while the try unwinds, before the file is removed.
    TFDConnection connection;
    connection.Param("Database", path);
    RunSchema(connection);
    if (withDemo) LoadDemoData(connection);
    connection.Close();
  } catch (...) {
    std::filesystem::remove(path);  // no half-built database left to trip the next run
    throw;
  }
}

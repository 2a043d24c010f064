/*
 * Each test gets its own database: a prebuilt file is copied into a fresh temporary directory and
 * one connection is opened on it, and the destructor closes that connection and removes the
 * directory. Exec, Count and Scalar each run one statement on a new query over that connection,
 * binding ":name" parameters from a list of variant values. Count builds its statement and hands
 * it to Scalar, then parses the text it returns as an int.
 */
#include "tests/support/database/test_database.h"

#include <cstdlib>
#include <stdexcept>
#include <type_traits>

#include "platform/data/query.h"

namespace {

std::filesystem::path MakeUniqueDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tramonda-db-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in the buffer itself, so the same string is returned as
  // the new directory's path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory from " + pattern);
  }
  return pattern;
}

void Bind(TFDQuery& query, const TestDatabase::Params& params) {
  for (const auto& [name, value] : params) {
    TParam& param = query.ParamByName(name);
    std::visit(
        [&param](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            param.Clear();
          } else if constexpr (std::is_same_v<T, std::string>) {
            param.AsString(v);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            param.AsInteger(static_cast<int32_t>(v));
          } else if constexpr (std::is_same_v<T, double>) {
            param.AsFloat(v);
          } else if constexpr (std::is_same_v<T, Decimal>) {
            param.AsDecimal(v);
          } else if constexpr (std::is_same_v<T, TDateTime>) {
            param.AsDateTime(v);
          } else {
            param.AsBytes(v.bytes);
          }
        },
        value);
  }
}

}  // namespace

TestDatabase::TestDatabase(Content content) : dir_(MakeUniqueDir()), path_(dir_ / "estoque.fdb") {
  try {
    const std::filesystem::path built = TRAMONDA_TEST_DB_DIR;
    std::filesystem::copy_file(built / (content == kDemo ? "demo.fdb" : "schema.fdb"), path_);
    connection_.Param("Database", path_);
    connection_.Open();
  } catch (...) {
    std::filesystem::remove_all(dir_);
    throw;
  }
}

TestDatabase::~TestDatabase() {
  try {
    connection_.Close();
  } catch (...) {
    // The file goes anyway.
  }
  TFDConnection::DetachIdle(path_);
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ignored);
}

void TestDatabase::Exec(const std::string& sql, const Params& params) {
  TFDQuery query(connection_, "exec");
  query.SQL(sql);
  Bind(query, params);
  query.ExecSQL();
}

int TestDatabase::Count(const std::string& table, const std::string& where, const Params& params) {
  // An empty where counts every row; Count("cabespera", "where mesa = :mesa") runs "select
  // count(*) from cabespera where mesa = :mesa".
  return std::stoi(Scalar("select count(*) from " + table + " " + where, params));
}

std::string TestDatabase::Scalar(const std::string& sql, const Params& params) {
  TFDQuery query(connection_, "scalar");
  query.SQL(sql);
  Bind(query, params);
  query.Open();
  if (query.IsEmpty() || query.FieldCount() == 0) return "";
  return query.Fields(0).AsString();
}

// tramonda-createdb as the demo script and a user run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/connection.h"
#include "platform/data/query.h"

namespace {

struct ToolRun {
  int status;
  std::string output;
};

// Runs the tool through a shell with stderr merged into stdout and reads all the output. It
// reports the exit code, or -1 if the process did not exit normally, for example when a signal
// stopped it.
ToolRun CreateDb(const std::string& arguments) {
  const std::string command = std::string(TRAMONDA_CREATEDB) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, ""};
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Opens its own connection with only the Database parameter set and reads count(*) from the first
// field. The table name is pasted straight into the SQL.
int CountRows(const std::string& path, const std::string& table) {
  TFDConnection connection;
  connection.Param("Database", path);
  TFDQuery query(connection, "count");
  query.SQL("select count(*) from " + table);
  query.Open();
  return query.Fields(0).AsInteger();
}

class CreateDatabaseTool : public ::testing::Test {
 protected:
  // Each test gets a fresh folder. ASSERT_NE ends SetUp at once if mkdtemp fails.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tramonda-tool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string File(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Without --demo the tool writes only the schema, so both tables are empty. With --demo the comis
// table gets three rows.
TEST_F(CreateDatabaseTool, CreatesTheSchemaOrTheDemo) {
  const ToolRun schema = CreateDb(File("empty.fdb"));
  EXPECT_EQ(schema.status, 0) << schema.output;
  EXPECT_EQ(CountRows(File("empty.fdb"), "mercesperaweb"), 0);
  EXPECT_EQ(CountRows(File("empty.fdb"), "comis"), 0);

  const ToolRun demo = CreateDb("--demo " + File("demo.fdb"));
  EXPECT_EQ(demo.status, 0) << demo.output;
  EXPECT_EQ(CountRows(File("demo.fdb"), "comis"), 3);
}

// The file is written and closed in its own scope before the tool runs. Its first line must be
// unchanged afterwards, so exit status 1 has to come without the tool touching the file.
TEST_F(CreateDatabaseTool, RefusesAnExistingFile) {
  { std::ofstream(File("estoque.fdb")) << "the back office's data"; }
  const ToolRun run = CreateDb("--demo " + File("estoque.fdb"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("exists already"), std::string::npos) << run.output;
  std::ifstream kept(File("estoque.fdb"));
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the back office's data");
}

// Bad arguments give status 2 and a usage line. An engine failure such as a missing parent folder
// gives status 1 with the error class name. The final check proves that no case left a file
// behind.
TEST_F(CreateDatabaseTool, ExplainsWhatWentWrong) {
  struct Case {
    std::string arguments;
    int status;
    const char* says;
  } const cases[] = {
      {"", 2, "usage: tramonda-createdb [--demo] PATH"},
      {"--demo", 2, "usage"},
      {"--bogus " + File("a.fdb"), 2, "usage"},
      {File("a.fdb") + " " + File("b.fdb"), 2, "usage"},
      {File("missing/dir/estoque.fdb"), 1, "tramonda-createdb: EFirebirdError: "},
  };
  for (const Case& c : cases) {
    const ToolRun run = CreateDb(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace

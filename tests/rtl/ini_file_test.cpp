/*
 * Checks that TIniFile reads string keys by section and key name. It gives the caller's default
 * when the file, the section or the key is missing, or when the path is a folder, and an empty
 * text when the key is present with no value. Names match whatever their case, blanks around a
 * value are dropped, and a UTF-8 byte-order mark before the first section is skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/ini_file.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, named by process id and test name, so tests never share a file;
  // TearDown removes it.
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("tramonda-ini-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& text) {
    const auto path = dir_ / "QuiravoWeb.ini";
    // Binary mode keeps the CR LF line ends exactly as given.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
};

TEST_F(IniFileTest, MissingFileGivesDefaults) {
  TIniFile ini((dir_ / "none.ini").string());
  EXPECT_EQ(ini.ReadString("Web", "Porta", "3050"), "3050");
}

TEST_F(IniFileTest, PresentButEmptyKeyGivesEmptyText) {
  TIniFile ini(Write("[Web]\r\nDatabase=c:\\dados\\estoque.fdb\r\nServidor=\r\n"));
  EXPECT_EQ(ini.ReadString("Web", "Database", "x"), "c:\\dados\\estoque.fdb");
  EXPECT_EQ(ini.ReadString("Web", "Servidor", "localhost"), "");
  EXPECT_EQ(ini.ReadString("Web", "Porta", "3050"), "3050");
  EXPECT_EQ(ini.ReadString("Outra", "Database", "d"), "d");
}

TEST_F(IniFileTest, NamesIgnoreCaseAndBlanksAroundValues) {
  TIniFile ini(Write("\xEF\xBB\xBF[web]\nPROTOCOLO = tcpip \n"));
  EXPECT_EQ(ini.ReadString("Web", "Protocolo", "Local"), "tcpip");
}

TEST_F(IniFileTest, UnreadableFileGivesDefaults) {
  TIniFile ini(dir_.string());  // a folder, not a file
  EXPECT_EQ(ini.ReadString("Web", "Servidor", "localhost"), "localhost");
}

}  // namespace

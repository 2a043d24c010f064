// The TestDatabase fixture every screen and web test builds on.
#include "tests/support/database/test_database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/data/database_error.h"

namespace {

// A blank database and a demo one live side by side in different files. Once both leave scope,
// each parent folder must be gone, not only the file in it.
TEST(TestDatabase, EachInstanceHasItsOwnFileRemovedAfterwards) {
  std::filesystem::path first, second;
  {
    TestDatabase a;
    TestDatabase b(TestDatabase::kDemo);
    first = a.Path();
    second = b.Path();
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(a.Count("comis"), 0);
    EXPECT_EQ(b.Count("comis"), 3);
  }
  EXPECT_FALSE(std::filesystem::exists(first.parent_path()));
  EXPECT_FALSE(std::filesystem::exists(second.parent_path()));
}

// Parameters accept text, integers, doubles and std::monostate, which binds null. "05" finds no
// row stored under table "5", and Scalar returns "" both for a null value and when there is no
// row.
TEST(TestDatabase, HelpersBindTheirValues) {
  TestDatabase db;
  db.Exec("insert into cabespera (mesa, cdclie, nome, totalvenda) values (:m, :c, :n, :t)",
          {{"m", "5"}, {"c", 3}, {"n", "JOÃO D'ÁVILA"}, {"t", 12.5}});
  db.Exec("insert into cabespera (mesa, nome) values (:m, :n)",
          {{"m", "6"}, {"n", std::monostate{}}});
  EXPECT_EQ(db.Count("cabespera"), 2);
  EXPECT_EQ(db.Count("cabespera", "where mesa = :m", {{"m", "05"}}), 0);
  EXPECT_EQ(db.Scalar("select nome from cabespera where mesa = :m", {{"m", "5"}}), "JOÃO D'ÁVILA");
  EXPECT_EQ(db.Scalar("select totalvenda from cabespera where cdclie = :c", {{"c", 3}}), "12.5");
  EXPECT_EQ(db.Scalar("select nome from cabespera where mesa = '6'"), "");  // null
  EXPECT_EQ(db.Scalar("select nome from cabespera where mesa = '7'"), "");  // no row
  EXPECT_THROW(db.Exec("insert into nowhere (x) values (1)"), EDatabaseError);
}

// A second connection, set up with only the Database parameter, sees the fixture's insert, and the
// fixture then sees its update. Each side's statement is therefore committed by the time it
// returns.
TEST(TestDatabase, ASecondAttachmentSeesCommittedRows) {
  TestDatabase db;
  db.Exec("insert into loja (cdloja, fantasia) values ('001', 'Ostrelo')");
  TFDConnection other;
  other.Param("Database", db.Path());
  other.ExecSQL("update loja set razao = 'OSTRELO LTDA'");
  other.Close();
  EXPECT_EQ(db.Scalar("select razao from loja"), "OSTRELO LTDA");
}

}  // namespace

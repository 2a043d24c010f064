// The rules that live in the schema, written the way the screens write rows:
// through an updatable query of platform/data on a fresh database.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/data/database_error.h"
#include "platform/data/query.h"
#include "tests/support/database/test_database.h"

namespace {

// Where a value goes: the table, its key columns and their values, the column.
struct Target {
  const char* table;
  const char* keys;  // "MESA" or "MESA;ITEM"
  const char* column;
};

// Inserts the table's one row, keys "1" (and item 1), then sets `column` by `set`.
template <typename Setter>
void InsertRow(TestDatabase& db, const Target& target, Setter set) {
  // UpdateTable names the table and its key columns so that Post can write the row. MESA is always
  // "1", and ITEM is 1 only for the two-part key, so the table must be empty: a second call on the
  // same database would repeat the key.
  TFDQuery query(db.Connection(), "rows");
  query.SQL(std::string("select * from ") + target.table);
  query.UpdateTable(target.table, target.keys);
  query.Open();
  query.Insert();
  query.FieldByName("MESA").AsString("1");
  if (std::string(target.keys) == "MESA;ITEM") query.FieldByName("ITEM").AsInteger(1);
  set(query.FieldByName(target.column));
  query.Post();
}

// The column of the one row InsertRow wrote, read back through a fresh query.
TField& ReadBack(TFDQuery& query, const Target& target) {
  // The returned field belongs to `query`, so the caller must keep that query alive while it uses
  // the field. RecordCount checks that the table holds exactly the one row.
  query.SQL(std::string("select ") + target.column + " from " + target.table);
  query.Open();
  EXPECT_EQ(query.RecordCount(), 1);
  return query.Fields(0);
}

// Returns `piece` joined `times` times; zero or a negative count gives "".
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Overlong text is cut to the column's width counted in characters, not bytes: 70 "Ç" keep 60, and
// the 13-character name keeps 10, with the accented letter counted once. Leading spaces count
// toward the width, so five spaces plus 58 X keep 55 X. The 154-character text fits COMPLEMENTO
// whole, while 200 A plus a B loses only the B.
TEST(Schema, TextColumnsKeepTheirWidthInCharacters) {
  const std::string name12 = "MARIA JOSÉ DA";  // 13 characters, one accented
  const std::string obs150 = Repeat("SEM CEBOLA ", 13) + "BEM PASSADO";  // 154 characters
  struct Case {
    Target target;
    std::string written;
    std::string kept;
  } const cases[] = {
      {{"cabespera", "MESA", "MESA"}, Repeat("0", 44) + "7", Repeat("0", 40)},
      {{"cabespera", "MESA", "USUARIO"}, name12, "MARIA JOSÉ"},
      {{"cabespera", "MESA", "VENDEDOR"}, "MARIA APARECIDA", "MAR"},
      {{"cabespera", "MESA", "TERMINAL"}, "WEB", "WEB"},
      {{"cabespera", "MESA", "NOME"}, Repeat("Ç", 70), Repeat("Ç", 60)},
      {{"mercespera", "MESA;ITEM", "DESCRMERC"},
       "     " + Repeat("X", 58),
       "     " + Repeat("X", 55)},
      {{"mercespera", "MESA;ITEM", "OBS1"}, obs150, obs150.substr(0, 40)},
      {{"mercespera", "MESA;ITEM", "CDMRC"}, Repeat("9", 20), Repeat("9", 14)},
      {{"mercesperawebtemp", "MESA;ITEM", "COMPLEMENTO"}, obs150, obs150},
      {{"mercesperawebtemp", "MESA;ITEM", "COMPLEMENTO"}, Repeat("A", 200) + "B", Repeat("A", 200)},
      {{"mercesperawebtemp", "MESA;ITEM", "DESCRICAO"}, Repeat("D", 85), Repeat("D", 80)},
      {{"mercesperaweb", "MESA;ITEM", "GARCOM"}, Repeat("G", 25), Repeat("G", 20)},
      {{"mercesperaweb", "MESA;ITEM", "IMPRESSORA"}, Repeat("P", 60), Repeat("P", 50)},
      {{"mercesperaweb", "MESA;ITEM", "ADC1"}, Repeat("A", 501), Repeat("A", 500)},
  };
  // Each case needs a new TestDatabase because InsertRow always writes key "1".
  for (const Case& c : cases) {
    TestDatabase db;
    InsertRow(db, c.target, [&](TField& f) { f.AsString(c.written); });
    TFDQuery query(db.Connection(), "check");
    EXPECT_EQ(ReadBack(query, c.target).AsString(), c.kept)
        << c.target.table << "." << c.target.column;
  }
}

// Doubles are cut toward zero, not rounded, to two decimals: 0.999 keeps 0.99 and -3.336 keeps
// -3.33. Trailing zeros are not printed, so 10.5 reads "10.5" and 21.0 reads "21". The largest
// case, 99999999.999, still keeps 99999999.99.
TEST(Schema, DecimalColumnsCutExtraDigits) {
  struct Case {
    Target target;
    double written;
    const char* kept;
  } const cases[] = {
      {{"mercesperawebtemp", "MESA;ITEM", "UNITARIO"}, 3.336, "3.33"},
      {{"mercesperawebtemp", "MESA;ITEM", "UNITARIO"}, -3.336, "-3.33"},
      {{"mercesperawebtemp", "MESA;ITEM", "DESCONTO"}, 0.999, "0.99"},
      {{"mercespera", "MESA;ITEM", "PRVENDA"}, 10.5, "10.5"},
      {{"mercespera", "MESA;ITEM", "PRVENDA"}, 0.29, "0.29"},
      {{"mercespera", "MESA;ITEM", "DESCONTO"}, 1.019, "1.01"},
      {{"mercesperaweb", "MESA;ITEM", "TOTAL"}, 21.0, "21"},
      {{"mercesperaweb", "MESA;ITEM", "TOTAL"}, 99999999.999, "99999999.99"},
  };
  for (const Case& c : cases) {
    TestDatabase db;
    InsertRow(db, c.target, [&](TField& f) { f.AsFloat(c.written); });
    TFDQuery query(db.Connection(), "check");
    TField& field = ReadBack(query, c.target);
    EXPECT_EQ(field.DataType(), TFieldType::Decimal);
    EXPECT_EQ(field.Scale(), 2);
    EXPECT_EQ(field.AsString(), c.kept) << c.target.table << "." << c.target.column;
  }
}

TEST(Schema, ProductPricesHaveThreeDecimals) {
  TestDatabase db;
  // The price is bound as a Decimal, so no double rounding comes in before the three-decimal
  // column cuts 18.9999 to 18.999.
  db.Exec("insert into mercad (cdmrc, prvenda1) values (:cdmrc, :preco)",
          {{"cdmrc", "1"}, {"preco", Decimal::FromString("18.9999")}});
  TFDQuery query(db.Connection(), "qryProdutos");
  query.SQL("select prvenda1 from mercad");
  query.Open();
  EXPECT_EQ(query.FieldByName("PRVENDA1").Scale(), 3);
  EXPECT_EQ(query.FieldByName("PRVENDA1").AsDecimal(), Decimal::FromString("18.999"));
}

TEST(Schema, QuantitiesAndTotalsAreSinglePrecision) {
  struct Case {
    Target target;
    double written;
    double readBack;
  } const cases[] = {
      {{"cabespera", "MESA", "TOTALVENDA"}, 131072.01, 131072.015625},
      {{"cabespera", "MESA", "TOTALVENDA"}, 99999.99, static_cast<float>(99999.99)},
      {{"mercespera", "MESA;ITEM", "QTDE"}, 0.1, static_cast<float>(0.1)},
      {{"mercesperawebtemp", "MESA;ITEM", "QTDE"}, 2, 2},
      {{"mercesperaweb", "MESA;ITEM", "QTDE"}, 1.5, 1.5},
  };
  for (const Case& c : cases) {
    TestDatabase db;
    InsertRow(db, c.target, [&](TField& f) { f.AsFloat(c.written); });
    TFDQuery query(db.Connection(), "check");
    TField& field = ReadBack(query, c.target);
    EXPECT_EQ(field.DataType(), TFieldType::Float);
    EXPECT_EQ(field.AsFloat(), c.readBack) << c.target.table << "." << c.target.column;
  }
  // Below 131072 every amount with two decimals reads back to the same cent.
  TestDatabase db;
  InsertRow(db, {"cabespera", "MESA", "TOTALVENDA"}, [](TField& f) { f.AsFloat(99999.99); });
  TFDQuery query(db.Connection(), "check");
  // Between 65536 and 131072 the float step is 1/128, so 99999.99 is off by at most about 0.004.
  // That is under half a cent, so rounding the value times 100 gives 9999999.
  EXPECT_EQ(std::round(ReadBack(query, {"cabespera", "MESA", "TOTALVENDA"}).AsFloat() * 100),
            9999999);
}

// Table numbers are text, so "5" and "05" are different keys and both insert. Only a second "5"
// fails, with a key-violation error, and the table keeps its two rows.
TEST(Schema, KeysRefuseADuplicateAndTreatTableNumbersAsText) {
  struct Case {
    const char* table;
    const char* insert;
  } const cases[] = {
      {"cabespera", "insert into cabespera (mesa) values (:mesa)"},
      {"mercespera", "insert into mercespera (mesa, item) values (:mesa, 1)"},
      {"mercesperawebtemp", "insert into mercesperawebtemp (mesa, item) values (:mesa, 1)"},
      {"mercesperaweb", "insert into mercesperaweb (mesa, item) values (:mesa, 1)"},
  };
  for (const Case& c : cases) {
    TestDatabase db;
    db.Exec(c.insert, {{"mesa", "5"}});
    db.Exec(c.insert, {{"mesa", "05"}});
    // try/catch is used instead of EXPECT_THROW so that the error's class name and message can be
    // checked.
    try {
      db.Exec(c.insert, {{"mesa", "5"}});
      ADD_FAILURE() << "a second row for table 5 was accepted in " << c.table;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.ClassName(), "EFirebirdError");
      EXPECT_NE(e.Message().find("PRIMARY or UNIQUE KEY"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(db.Count(c.table), 2) << c.table;
    EXPECT_EQ(db.Count(c.table, "where mesa = :mesa", {{"mesa", "05"}}), 1) << c.table;
  }
}

// Item numbers need only be unique within one table number: item 1 appears under both '5' and '6',
// but a second ('6', 1) is refused.
TEST(Schema, ItemNumbersRepeatOnlyAcrossTables) {
  TestDatabase db;
  db.Exec("insert into mercespera (mesa, item) values ('5', 1)");
  db.Exec("insert into mercespera (mesa, item) values ('5', 2)");
  db.Exec("insert into mercespera (mesa, item) values ('6', 1)");
  EXPECT_EQ(db.Count("mercespera", "where item = :item", {{"item", 1}}), 2);
  EXPECT_THROW(db.Exec("insert into mercespera (mesa, item) values ('6', 1)"), EDatabaseError);
}

// KeyFromGenerator fills CDCLIE from GEN_CLIENTE as soon as Insert starts, before Post. The
// cancelled insert uses up its value and the next insert gets the one after it; for example,
// dropped 1 gives kept 2, and no row is ever stored under 1.
TEST(Schema, ClientCodesComeFromTheGeneratorAndADroppedOneIsNeverReused) {
  TestDatabase db;
  TFDQuery clientes(db.Connection(), "qryClientes");
  clientes.SQL(
      "select cdclie,nome,fantasia,celres,cpf,cgc, status,tipo from clientes order by nome");
  clientes.UpdateTable("CLIENTES", "CDCLIE");
  clientes.KeyFromGenerator("CDCLIE", "GEN_CLIENTE");
  clientes.Open();

  clientes.Insert();
  const int dropped = clientes.FieldByName("CDCLIE").AsInteger();
  EXPECT_GT(dropped, 0);
  clientes.Cancel();

  clientes.Insert();
  const int kept = clientes.FieldByName("CDCLIE").AsInteger();
  clientes.FieldByName("NOME").AsString("JOÃO");
  clientes.Post();

  EXPECT_EQ(kept, dropped + 1);
  EXPECT_EQ(db.Count("clientes", "where cdclie = :c", {{"c", dropped}}), 0);
  EXPECT_EQ(db.Scalar("select nome from clientes where cdclie = :c", {{"c", kept}}), "JOÃO");
}

TEST(Schema, AClientNeedsANameAndACode) {
  TestDatabase db;
  // One insert has no name and the other no code. Both must fail, and neither may leave a row.
  EXPECT_THROW(db.Exec("insert into clientes (cdclie) values (7)"), EDatabaseError);
  EXPECT_THROW(db.Exec("insert into clientes (nome) values ('ANA')"), EDatabaseError);
  EXPECT_EQ(db.Count("clientes"), 0);
}

TEST(Schema, ColumnsNoScreenWritesStayNull) {
  TestDatabase db;
  const Target target = {"mercesperaweb", "MESA;ITEM", "IMPRESSO"};
  // Only the keys and IMPRESSO are written, so the other columns checked below coming back null
  // shows that they have no defaults.
  InsertRow(db, target, [](TField& f) { f.AsInteger(0); });
  EXPECT_EQ(db.Count("mercesperaweb",
                     "where impresso = 0 and cdmrc_mestre is null and "
                     "cancelado is null and data is null"),
            1);
  TFDQuery query(db.Connection(), "qryItensWeb");
  query.SQL("select * from mercesperaWEB");
  query.Open();
  // 30 fixes the width of the web items table, so this check fails if a column is added or
  // dropped.
  EXPECT_EQ(query.FieldCount(), 30);
}

}  // namespace

// Queries on a fresh embedded database: widths, decimals, floats, code page,
// updates through the update table, generators, closed queries and errors.
#include "platform/data/query.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/data/connection.h"
#include "platform/data/database_error.h"
#include "platform/rtl/format_float.h"
#include "tests/data/scratch_database.h"

namespace {

// Each test gets a fresh scratch database with the tables below. database_ is declared before
// connection_, so it is built first and destroyed last; the constructor body runs only after both
// members exist.
class QueryTest : public ::testing::Test {
 protected:
  QueryTest() { database_.Configure(connection_); }

  // The first column of the first row of a select with one text parameter.
  std::string Scalar(const std::string& sql, const std::string& param = "") {
    TFDQuery query(connection_, "scalar");
    query.SQL(sql);
    // An empty param binds nothing, so Scalar cannot send an empty string as :p; calls without a
    // parameter rely on this.
    if (!param.empty()) query.ParamByName("p").AsString(param);
    query.Open();
    // Only the first column of the row the query lands on after Open is read, and it is read as
    // text.
    return query.Fields(0).AsString();
  }

  void Exec(const std::string& sql) {
    TFDQuery query(connection_, "exec");
    query.SQL(sql);
    query.ExecSQL();
  }

  // The obs1 default, the two decimal scales in itens and the generator are the fixtures that the
  // insert, decimal and generator tests check.
  ScratchDatabase database_{
      "create table cabespera (mesa varchar(40) not null primary key, nome varchar(60),"
      " usuario varchar(10), vendedor varchar(3), totalvenda float, cdclie integer,"
      " diahoraabertura timestamp, obs1 varchar(40) default 'sem obs')",
      "create table itens (mesa varchar(40) not null, item integer not null,"
      " prvenda decimal(18,2), desconto decimal(18,2), prvenda1 decimal(18,3), qtde float,"
      " descrmerc varchar(60), complemento varchar(200), dia date, hora time,"
      " foto blob sub_type 0, nota blob sub_type 1, primary key (mesa, item))",
      "create table clientes (cdclie integer not null primary key, nome varchar(60))",
      "create generator gen_cliente"};
  TFDConnection connection_;
};

// Each case writes text longer than its column. For example, usuario is varchar(10), so it keeps
// 10 of the 12 letters. The last case keeps 10 characters of a 12-character text with Ç and Ã,
// because char_length counts characters, not bytes.
TEST_F(QueryTest, TextIsCutToTheColumnWidthOnWrite) {
  struct Case {
    const char* column;
    std::string text;
    size_t kept;
  } cases[] = {{"usuario", "ABCDEFGHIJKL", 10},     {"vendedor", "ABCDEFGHIJKL", 3},
               {"nome", std::string(80, 'x'), 60},  {"mesa", std::string(50, '7'), 40},
               {"obs1", std::string(200, 'o'), 40}, {"usuario", "AÇÃOAÇÃOAÇÃO", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column + std::string(" <- ") + c.text);
    // The table is emptied before each case so that the case's row is the only one there; Scalar
    // reads the first row, and MESA "1" would otherwise collide with the previous case's key.
    Exec("delete from cabespera");
    TFDQuery qry(connection_, "qryMesas");
    qry.SQL("select * from cabespera");
    qry.UpdateTable("CABESPERA", "MESA");
    qry.Open();
    qry.Insert();
    // MESA is the not-null primary key, so every row needs it; the mesa case sets it with its own
    // text.
    if (std::string(c.column) != "mesa") qry.FieldByName("MESA").AsString("1");
    qry.FieldByName(c.column).AsString(c.text);
    qry.Post();
    // The kept width is measured by the database after the write, not by the query's own copy of
    // the row.
    EXPECT_EQ(Scalar(std::string("select char_length(") + c.column + ") from cabespera"),
              std::to_string(c.kept));
  }
}

TEST_F(QueryTest, ParametersAreCutToTheirColumnButConditionsCastToLongText) {
  TFDQuery qry(connection_, "Query");
  qry.SQL("insert into cabespera (mesa, usuario) values (:mesa, :usuario)");
  qry.ParamByName("mesa").AsString(std::string(40, '9'));
  qry.ParamByName("usuario").AsString("ABCDEFGHIJKL");
  qry.ExecSQL();
  // Through a parameter the same cut applies: usuario varchar(10) keeps "ABCDEFGHIJ".
  EXPECT_EQ(Scalar("select usuario from cabespera"), "ABCDEFGHIJ");

  // The cast gives the parameter a long text type. A 41-character value is then compared whole;
  // cut to the column's 40 characters, it would match the stored 40 nines.
  const std::string lookup =
      "select count(*) from cabespera where mesa = cast(:p as varchar(8191))";
  EXPECT_EQ(Scalar(lookup, std::string(40, '9')), "1");
  EXPECT_EQ(Scalar(lookup, std::string(41, '9')), "0");  // a longer table number matches nothing
}

// Each value is cut toward zero at the column's two places. For example, 3.336 becomes 3.33,
// -3.336 becomes -3.33, 2.675 becomes 2.67, and 0.001 and -0.009 become 0. The 12.5 case shows
// that AsString adds no trailing zero.
TEST_F(QueryTest, DecimalsAreCutNotRounded) {
  struct Case {
    double written;
    const char* stored;
  } cases[] = {{3.336, "3.33"}, {-3.336, "-3.33"}, {0.29, "0.29"}, {2.675, "2.67"},
               {0.001, "0"},    {12.5, "12.5"},    {-0.009, "0"}};
  TFDQuery qry(connection_, "qryItens");
  qry.SQL("select * from itens");
  qry.UpdateTable("ITENS", "MESA;ITEM");
  qry.Open();
  int item = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    qry.Insert();
    qry.FieldByName("MESA").AsString("1");
    // ++item gives each case its own key under mesa "1" (items 1 to 7), and the check below
    // selects that row by item.
    qry.FieldByName("ITEM").AsInteger(++item);
    qry.FieldByName("PRVENDA").AsFloat(c.written);
    qry.Post();
    EXPECT_EQ(qry.FieldByName("PRVENDA").AsString(), c.stored);  // the posted row stays current
    TFDQuery check(connection_, "check");
    check.SQL("select prvenda, prvenda1 from itens where item = :item");
    check.ParamByName("item").AsInteger(item);
    check.Open();
    // The row read back from the database must match what the posted row showed.
    EXPECT_EQ(check.FieldByName("PRVENDA").AsString(), c.stored);
    // The column reaches the field as a decimal with its declared scale, not as a float.
    EXPECT_EQ(check.FieldByName("PRVENDA").DataType(), TFieldType::Decimal);
    EXPECT_EQ(check.FieldByName("PRVENDA").Scale(), 2);
  }
  // Through a parameter the statement's slot decides: decimal(18,3) keeps three digits.
  TFDQuery update(connection_, "Query");
  update.SQL("update itens set prvenda1 = :v where item = 1");
  // Item 1 was written in the loop, and its prvenda1 is still null. Here 3.3369 goes into
  // decimal(18,3) and is cut to 3.336.
  update.ParamByName("v").AsFloat(3.3369);
  update.ExecSQL();
  EXPECT_EQ(Scalar("select prvenda1 from itens where item = 1"), "3.336");
}

// Values in a float column are held as single precision. At 131072 = 2^17, neighbouring singles
// are 1/64 = 0.015625 apart, so 131072.01 becomes 131072.015625, and the display format rounds
// that to .02.
TEST_F(QueryTest, FloatColumnsHoldSinglePrecision) {
  TFDQuery qry(connection_, "qryMesas");
  qry.SQL("select * from cabespera");
  qry.UpdateTable("CABESPERA", "MESA");
  qry.Open();
  for (auto [mesa, total] : {std::pair{"1", 131072.01}, std::pair{"2", 99999.99}}) {
    qry.Insert();
    qry.FieldByName("MESA").AsString(mesa);
    qry.FieldByName("TOTALVENDA").AsFloat(total);
    qry.Post();
  }
  TFDQuery read(connection_, "qryMesasAbertas");
  read.SQL("select mesa, totalvenda from cabespera order by mesa");
  read.Open();
  TField& total = read.FieldByName("TOTALVENDA");
  // ",0.00" groups thousands with commas and shows two decimals, as the expected texts below show.
  total.DisplayFormat(",0.00");
  EXPECT_EQ(total.DataType(), TFieldType::Float);
  EXPECT_EQ(total.AsFloat(), 131072.015625);
  EXPECT_EQ(total.DisplayText(), "131,072.02");  // a cent off from 131072.01 on
  read.Next();
  // AsFloat returns the single value widened to double. AsString and AsDecimal still give
  // 99999.99, not the longer digits of that double.
  EXPECT_EQ(total.AsFloat(), static_cast<double>(99999.99f));
  EXPECT_EQ(total.AsString(), "99999.99");
  EXPECT_EQ(total.DisplayText(), "99,999.99");
  EXPECT_EQ(total.AsDecimal(), Decimal::FromString("99999.99"));
}

// Float times a decimal difference comes back as Double: 3 * (2.50 - 0.25) = 6.75.
TEST_F(QueryTest, ProductsOfColumnsReadAsDouble) {
  Exec("insert into itens (mesa, item, qtde, prvenda, desconto) values ('1', 1, 3, 2.50, 0.25)");
  TFDQuery qry(connection_, "qryExtrato");
  qry.SQL("select qtde * (prvenda - desconto) as total from itens");
  qry.Open();
  EXPECT_EQ(qry.FieldByName("total").DataType(), TFieldType::Double);
  EXPECT_EQ(qry.FieldByName("total").AsFloat(), 6.75);
  EXPECT_EQ(qry.FieldByName("total").AsString(), "6.75");
}

// mesa is varchar, so "5" and "05" are different primary keys; both inserts succeed and each
// lookup finds only its own row.
TEST_F(QueryTest, TableNumbersAreTextSoFiveAndZeroFiveAreTwoKeys) {
  TFDQuery insert(connection_, "Query");
  insert.SQL("insert into cabespera (mesa, nome) values (:mesa, :nome)");
  for (const char* mesa : {"5", "05"}) {
    insert.ParamByName("mesa").AsString(mesa);
    insert.ParamByName("nome").AsString(std::string("table ") + mesa);
    insert.ExecSQL();
  }
  const std::string lookup = "select nome from cabespera where mesa = cast(:p as varchar(8191))";
  EXPECT_EQ(Scalar(lookup, "5"), "table 5");
  EXPECT_EQ(Scalar(lookup, "05"), "table 05");
}

// The generator number is taken at Insert. Cancel and Close do not give it back, so the three
// numbers strictly rise, and only the posted one reaches the table.
TEST_F(QueryTest, AGeneratorNumberIsDrawnAtInsertAndNeverReused) {
  TFDQuery qry(connection_, "qryClientes");
  qry.SQL("select * from clientes");
  qry.UpdateTable("CLIENTES", "CDCLIE");
  qry.KeyFromGenerator("CDCLIE", "GEN_CLIENTE");
  qry.Open();
  qry.Insert();
  const int cancelled = qry.FieldByName("CDCLIE").AsInteger();
  EXPECT_GT(cancelled, 0);
  qry.Cancel();
  // Cancelling an Insert on an empty query leaves it browsing with no rows.
  EXPECT_EQ(qry.State(), TDataSetState::Browse);
  EXPECT_TRUE(qry.IsEmpty());

  qry.Insert();
  const int dropped = qry.FieldByName("CDCLIE").AsInteger();
  qry.FieldByName("NOME").AsString("dropped by Close");
  qry.Close();  // drops the unposted row
  qry.Open();
  // The reopened query is still empty, so the row dropped by Close was never written.
  EXPECT_TRUE(qry.IsEmpty());

  qry.Insert();
  const int posted = qry.FieldByName("CDCLIE").AsInteger();
  qry.FieldByName("NOME").AsString("Ana");
  qry.Post();
  EXPECT_LT(cancelled, dropped);
  EXPECT_LT(dropped, posted);
  EXPECT_EQ(Scalar("select cdclie from clientes"), std::to_string(posted));
}

// DeclareField makes the fields exist before Open, so the same reads work on a closed query and on
// an open query over an empty table.
TEST_F(QueryTest, AClosedOrEmptyQueryReadsAsEmptyWithoutError) {
  TFDQuery qry(connection_, "qryMesas");
  qry.SQL("select * from cabespera");
  qry.DeclareField("MESA", TFieldType::String, 40);
  qry.DeclareField("TOTALVENDA", TFieldType::Float);
  qry.DeclareField("CDCLIE", TFieldType::Integer);
  qry.FieldByName("TOTALVENDA").DisplayFormat(",0.00");
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "open and empty" : "closed");
    if (open) qry.Open();
    EXPECT_EQ(qry.Active(), open);
    EXPECT_TRUE(qry.IsEmpty());
    EXPECT_TRUE(qry.Eof());
    EXPECT_EQ(qry.RecNo(), 0);
    // The lowercase name finds the field declared as MESA.
    EXPECT_EQ(qry.FieldByName("mesa").AsString(), "");
    EXPECT_TRUE(qry.FieldByName("MESA").IsNull());
    EXPECT_EQ(qry.FieldByName("CDCLIE").AsInteger(), 0);
    EXPECT_EQ(qry.FieldByName("TOTALVENDA").AsFloat(), 0.0);
    // With no row, the display text is empty even with a display format set, not "0.00".
    EXPECT_EQ(qry.FieldByName("TOTALVENDA").DisplayText(), "");
  }
  // At this point the query is open but empty.
  EXPECT_THROW(qry.Edit(), EDatabaseError);  // no row to edit
  qry.Close();
  // Close keeps the statement text for the next Open.
  EXPECT_EQ(qry.SQL(), "select * from cabespera");  // kept
}

// Errors raised by the layer itself have class EDatabaseError, not EFirebirdError, and their
// message names the operation, parameter or field at fault.
TEST_F(QueryTest, TheLayersOwnRefusalsNameWhatWasWrong) {
  TFDQuery qry(connection_, "qryMesas");
  qry.SQL("select mesa from cabespera where mesa = cast(:mesa as varchar(8191))");
  // If nothing is thrown, the failure is recorded and an empty message is returned; find on it
  // gives npos, so the check that follows fails as well.
  const auto refusal = [](auto&& action) {
    try {
      action();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.ClassName(), "EDatabaseError");
      return e.Message();
    }
    ADD_FAILURE() << "no error";
    return std::string();
  };
  // Insert and Edit are refused before Open, and the message says the query is closed.
  EXPECT_NE(refusal([&] { qry.Insert(); }).find("closed"), std::string::npos);
  EXPECT_NE(refusal([&] { qry.Edit(); }).find("closed"), std::string::npos);
  EXPECT_NE(refusal([&] { qry.ParamByName("nope"); }).find("'nope'"), std::string::npos);
  qry.ParamByName("MESA").AsString("1");  // names without case
  qry.Open();
  EXPECT_NE(refusal([&] { qry.FieldByName("NOPE"); }).find("'NOPE'"), std::string::npos);
  // Writing a field while browsing, with no Insert or Edit, is refused, and the message names the
  // field.
  EXPECT_NE(refusal([&] { qry.FieldByName("MESA").AsString("x"); }).find("MESA"),
            std::string::npos);
  // Post with nothing being inserted or edited is refused, and the message names Post.
  EXPECT_NE(refusal([&] { qry.Post(); }).find("Post"), std::string::npos);
  // FindField reports an unknown name with nullptr instead of throwing.
  EXPECT_EQ(qry.FindField("nope"), nullptr);

  TFDQuery number(connection_, "Query");
  number.SQL("select * from cabespera where cdclie = :cdclie");
  // "abc" for an integer column passes Open. The first read that needs the rows (IsEmpty here)
  // throws, and the message names the parameter.
  number.ParamByName("cdclie").AsString("abc");
  number.Open();  // the value is bound when the rows are read
  EXPECT_NE(refusal([&] { number.IsEmpty(); }).find("cdclie"), std::string::npos);
  // Closed: an unread list is never taken for an empty one, and the next Open reads again.
  EXPECT_FALSE(number.Active());
  // RecordCount is 0 on the closed query.
  EXPECT_EQ(number.RecordCount(), 0);
  Exec("insert into cabespera (mesa, cdclie) values ('1', 7)");
  // With a valid value and a matching row, the next Open reads afresh and finds the row.
  number.ParamByName("cdclie").AsInteger(7);
  number.Open();
  EXPECT_EQ(number.RecordCount(), 1);
}

// Errors raised by the database come as EFirebirdError and carry the database's own text.
TEST_F(QueryTest, DatabaseRefusalsCarryTheDatabasesMessage) {
  // This row makes the same insert below a primary key violation.
  Exec("insert into cabespera (mesa) values ('1')");
  const auto refusal = [&](const std::string& sql) {
    try {
      Exec(sql);
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.ClassName(), "EFirebirdError");
      return e.Message();
    }
    ADD_FAILURE() << "no error for " << sql;
    return std::string();
  };
  EXPECT_NE(refusal("insert into cabespera (mesa) values ('1')")
                .find("violation of PRIMARY or UNIQUE KEY constraint"),
            std::string::npos);
  EXPECT_NE(refusal("select * from nowhere").find("Table unknown"), std::string::npos);
  // The unknown column is named in capitals in the message.
  EXPECT_NE(refusal("select nocolumn from cabespera").find("NOCOLUMN"), std::string::npos);
  // The connection goes on after a refusal.
  EXPECT_EQ(Scalar("select count(*) from cabespera"), "1");
}

TEST_F(QueryTest, NullParametersReachTheDatabaseAsNull) {
  TFDQuery insert(connection_, "Query");
  insert.SQL("insert into clientes (cdclie, nome) values (:cdclie, :nome)");
  insert.ParamByName("cdclie").AsInteger(1);
  // Clear sends SQL null, not an empty text.
  insert.ParamByName("nome").Clear();
  insert.ExecSQL();
  EXPECT_EQ(Scalar("select count(*) from clientes where nome is null"), "1");

  TFDQuery any(connection_, "Query");
  any.SQL(
      "select count(*) from clientes where :nome is null or nome = cast(:nome as varchar(8191))");
  // With :nome null, ":nome is null" holds for every row, so the one client is counted.
  any.Open();  // never set: null
  EXPECT_EQ(any.Fields(0).AsInteger(), 1);

  // Clear on the key parameter: the insert reaches the database with a null CDCLIE, and the
  // database refuses it, naming the column.
  insert.ParamByName("cdclie").Clear();  // the key column is not null
  try {
    insert.ExecSQL();
    ADD_FAILURE() << "a null key was written";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.ClassName(), "EFirebirdError");
    EXPECT_NE(e.Message().find("CDCLIE"), std::string::npos) << e.Message();
  }
}

TEST_F(QueryTest, AValueWithAQuoteIsFoundAsTyped) {
  TFDQuery insert(connection_, "Query");
  insert.SQL("insert into clientes (cdclie, nome) values (1, :nome)");
  insert.ParamByName("nome").AsString("D'Ávila -- 'x' /* y */");
  insert.ExecSQL();
  EXPECT_EQ(Scalar("select count(*) from clientes where nome = cast(:p as varchar(8191))",
                   "D'Ávila -- 'x' /* y */"),
            "1");
  EXPECT_EQ(
      Scalar("select nome from clientes where nome like '%' || cast(:p as varchar(8191)) || '%'",
             "'Á"),
      "D'Ávila -- 'x' /* y */");
  EXPECT_EQ(Scalar("select count(*) from clientes where nome = cast(:p as varchar(8191))", "D'"),
            "0");
}

TEST_F(QueryTest, TextIsStoredInTheCodePageAndReadBackAsUtf8) {
  TFDQuery insert(connection_, "Query");
  insert.SQL("insert into clientes (cdclie, nome) values (1, :nome)");
  // The check mark is stored as "?", so the text is six characters, A Ç Ã O space ?, and six
  // bytes.
  insert.ParamByName("nome").AsString("AÇÃO ✓");  // the check mark has no Windows-1252 byte
  insert.ExecSQL();
  TFDQuery read(connection_, "read");
  read.SQL(
      "select nome, octet_length(nome) as bytes, char_length(nome) as characters from clientes");
  read.Open();
  EXPECT_EQ(read.FieldByName("NOME").AsString(), "AÇÃO ?");
  EXPECT_EQ(read.FieldByName("BYTES").AsInteger(), 6);
  EXPECT_EQ(read.FieldByName("CHARACTERS").AsInteger(), 6);
  EXPECT_EQ(Scalar("select count(*) from clientes where nome starting with ascii_char(65) || "
                   "ascii_char(199)"),
            "1");  // Ç is the single byte 0xC7
}

// A literal written in the statement text is stored in the code page too: "AÇÃO" takes 4 bytes and
// reads back unchanged.
TEST_F(QueryTest, LiteralsInTheStatementTextTravelInTheCodePageToo) {
  connection_.ExecSQL("insert into clientes (cdclie, nome) values (1, 'AÇÃO')");
  EXPECT_EQ(Scalar("select octet_length(nome) from clientes where nome = 'AÇÃO'"), "4");
  EXPECT_EQ(Scalar("select nome from clientes where cdclie = 1"), "AÇÃO");
}

// Only MESA is set, so obs1 gets its column default and nome stays null. After Post, the query
// holds the one row, still current.
TEST_F(QueryTest, InsertWritesOnlyTheFieldsSet) {
  TFDQuery qry(connection_, "qryMesas");
  qry.SQL("select * from cabespera");
  qry.UpdateTable("CABESPERA", "MESA");
  qry.Open();
  qry.Insert();
  EXPECT_EQ(qry.State(), TDataSetState::Insert);
  qry.FieldByName("MESA").AsString("7");
  qry.Post();
  EXPECT_EQ(qry.RecordCount(), 1);
  EXPECT_EQ(qry.FieldByName("MESA").AsString(), "7");
  EXPECT_EQ(Scalar("select obs1 from cabespera"), "sem obs");  // the column's default
  EXPECT_EQ(Scalar("select coalesce(nome, 'null') from cabespera"), "null");
}

// Edit updates by MESA;ITEM and writes only the fields changed. The change made elsewhere to
// complemento survives, and item 1 is left alone.
TEST_F(QueryTest, EditWritesOnlyTheChangedFieldsOfTheRowWithTheKey) {
  Exec("insert into itens (mesa, item, descrmerc, complemento) values ('1', 1, 'first', 'a')");
  Exec("insert into itens (mesa, item, descrmerc, complemento) values ('1', 2, 'second', 'b')");
  TFDQuery qry(connection_, "qryItensMesa");
  qry.SQL("select * from itens order by item");
  qry.UpdateTable("ITENS", "MESA;ITEM");
  qry.Open();
  // RecNo counts from 1, so this makes item 2 current.
  qry.RecNo(2);
  Exec("update itens set complemento = 'changed elsewhere' where item = 2");
  qry.Edit();
  qry.FieldByName("DESCRMERC").AsString("renamed");
  qry.FieldByName("MESA").AsString("1");  // written, not changed
  qry.Post();
  EXPECT_EQ(qry.FieldByName("DESCRMERC").AsString(), "renamed");
  EXPECT_EQ(Scalar("select descrmerc || '/' || complemento from itens where item = 2"),
            "renamed/changed elsewhere");
  EXPECT_EQ(Scalar("select descrmerc from itens where item = 1"), "first");

  // Once the row is deleted elsewhere, the update finds no row with the key and Post throws.
  Exec("delete from itens where item = 2");
  qry.Edit();
  qry.FieldByName("DESCRMERC").AsString("gone");
  EXPECT_THROW(qry.Post(), EDatabaseError);  // no row has that key any more
}

TEST_F(QueryTest, BlobsDatesAndTimesRoundTrip) {
  // The explicit length 7 keeps the bytes after the embedded NUL in the string.
  const std::string picture("\x89PNG\0\x01\xff", 7);
  // 29 February of a leap year, with 120 milliseconds. DIA is a date and HORA a time, so each
  // keeps only its own part.
  const TDateTime stamp{2024, 2, 29, 23, 59, 58, 120};
  TFDQuery qry(connection_, "qryItens");
  qry.SQL("select * from itens");
  qry.UpdateTable("ITENS", "MESA;ITEM");
  qry.Open();
  qry.Insert();
  qry.FieldByName("MESA").AsString("1");
  qry.FieldByName("ITEM").AsInteger(1);
  qry.FieldByName("FOTO").AsBytes(picture);
  qry.FieldByName("NOTA").AsString("observação");
  qry.FieldByName("DIA").AsDateTime(stamp);
  qry.FieldByName("HORA").AsDateTime(stamp);
  qry.Post();
  // Close and Open read the row back from the database, so the checks below do not see the values
  // held in memory.
  qry.Close();
  qry.Open();
  EXPECT_EQ(qry.FieldByName("FOTO").AsBytes(), picture);
  EXPECT_EQ(qry.FieldByName("FOTO").DataType(), TFieldType::Blob);
  EXPECT_EQ(qry.FieldByName("NOTA").AsString(), "observação");
  EXPECT_EQ(qry.FieldByName("DIA").AsString(), "29/02/2024");
  EXPECT_EQ(qry.FieldByName("HORA").AsString(), "23:59:58");
  // AsString shows whole seconds, but the time keeps the 120 milliseconds.
  EXPECT_EQ(qry.FieldByName("HORA").AsDateTime().Millisecond, 120);
}

TEST_F(QueryTest, RowsAreWalkedFromFirstToEof) {
  for (int item : {1, 2, 3})
    Exec("insert into itens (mesa, item) values ('1', " + std::to_string(item) + ")");
  TFDQuery qry(connection_, "qryItensMesa");
  qry.SQL("select item from itens order by item");
  qry.Open();
  std::string seen;
  for (qry.First(); !qry.Eof(); qry.Next()) seen += qry.FieldByName("ITEM").AsString();
  EXPECT_EQ(seen, "123");
  EXPECT_EQ(qry.RecordCount(), 3);
  // After the walk reaches Eof, RecNo still reports the last row, 3.
  EXPECT_EQ(qry.RecNo(), 3);
  const uint64_t before = qry.Generation();
  qry.RecNo(1);
  EXPECT_GT(qry.Generation(), before);
  EXPECT_EQ(qry.FieldByName("ITEM").AsInteger(), 1);
  // There are only 3 rows, so row 4 is refused.
  EXPECT_THROW(qry.RecNo(4), EDatabaseError);
}

// A grid sends its rows again only when they or their values changed, not for a move.
TEST_F(QueryTest, MovesOfTheCurrentRowLeaveTheRowsGenerationAndChangesGrowIt) {
  // Generation must grow at every step. RowsGeneration grows only where rowsChange is true: Edit,
  // a written value, Post, Insert, Cancel, Close and Open, but never First, Next or RecNo.
  for (int item : {1, 2, 3})
    Exec("insert into itens (mesa, item) values ('1', " + std::to_string(item) + ")");
  TFDQuery qry(connection_, "qryItensMesa");
  qry.SQL("select mesa, item, descrmerc from itens order by item");
  qry.UpdateTable("ITENS", "MESA;ITEM");
  qry.Open();
  const struct {
    const char* step;
    std::function<void()> run;
    bool rowsChange;
  } steps[] = {
      {"First", [&] { qry.First(); }, false},
      {"Next", [&] { qry.Next(); }, false},
      {"RecNo", [&] { qry.RecNo(3); }, false},
      {"Edit", [&] { qry.Edit(); }, true},
      {"a value written", [&] { qry.FieldByName("DESCRMERC").AsString("SUCO"); }, true},
      {"Post", [&] { qry.Post(); }, true},
      {"Insert", [&] { qry.Insert(); }, true},
      {"Cancel", [&] { qry.Cancel(); }, true},
      {"RecNo again", [&] { qry.RecNo(1); }, false},
      {"Close", [&] { qry.Close(); }, true},
      {"Open", [&] { qry.Open(); }, true},
  };
  // Each step is measured against the values just before it, and the steps run in order on the
  // same query. For example, Edit and Post act on row 3, where the RecNo step left the query.
  for (const auto& s : steps) {
    const uint64_t generation = qry.Generation(), rows = qry.RowsGeneration();
    s.run();
    EXPECT_GT(qry.Generation(), generation) << s.step;
    EXPECT_EQ(qry.RowsGeneration() > rows, s.rowsChange) << s.step;
  }
}

TEST_F(QueryTest, RowsAreReadWithTheParametersAsTheyWereAtOpen) {
  for (const char* mesa : {"1", "2"})
    Exec(std::string("insert into cabespera (mesa) values ('") + mesa + "')");
  TFDQuery qry(connection_, "qryMesas");
  qry.SQL("select mesa from cabespera where mesa = cast(:mesa as varchar(8191))");
  qry.ParamByName("mesa").AsString("1");
  qry.Open();
  qry.ParamByName("mesa").AsString("2");
  // The parameter was changed after Open, so the rows still hold mesa "1" until the query is
  // reopened.
  EXPECT_EQ(qry.FieldByName("MESA").AsString(), "1");
  EXPECT_EQ(qry.RecordCount(), 1);
  qry.Close();
  qry.Open();
  EXPECT_EQ(qry.FieldByName("MESA").AsString(), "2");
}

// Each kind of read, after a fresh Close and Open, must see both rows, including row "2", inserted
// after the first Open but before the first read. The expected texts follow the cases in order.
TEST_F(QueryTest, EveryReadAfterOpenSeesTheRowsWrittenBeforeIt) {
  struct Case {
    const char* read;
    std::function<std::string(TFDQuery&)> run;
  } cases[] = {
      {"IsEmpty", [](TFDQuery& q) { return std::to_string(q.IsEmpty()); }},
      {"Eof", [](TFDQuery& q) { return std::to_string(q.Eof()); }},
      {"RecordCount", [](TFDQuery& q) { return std::to_string(q.RecordCount()); }},
      {"RecNo", [](TFDQuery& q) { return std::to_string(q.RecNo()); }},
      {"RecNo(1)", [](TFDQuery& q) { return q.RecNo(1), q.FieldByName("MESA").AsString(); }},
      {"First", [](TFDQuery& q) { return q.First(), q.FieldByName("MESA").AsString(); }},
      {"Next", [](TFDQuery& q) { return q.Next(), q.FieldByName("MESA").AsString(); }},
      {"field", [](TFDQuery& q) { return q.FieldByName("MESA").AsString(); }},
      {"Edit", [](TFDQuery& q) { return q.Edit(), q.FieldByName("MESA").AsString(); }},
  };
  const std::string expected[] = {"0", "0", "2", "1", "1", "1", "2", "1", "1"};
  TFDQuery qry(connection_, "qryMesas");
  qry.SQL("select mesa from cabespera order by mesa");
  qry.UpdateTable("CABESPERA", "MESA");
  // Row "1" exists before any Open; row "2" is added only inside the first case.
  Exec("insert into cabespera (mesa) values ('1')");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].read);
    qry.Close();
    qry.Open();
    if (i == 0) Exec("insert into cabespera (mesa) values ('2')");  // after Open, before the read
    EXPECT_EQ(cases[i].run(qry), expected[i]);
    // Whatever the read, the query then counts both rows.
    EXPECT_EQ(qry.RecordCount(), 2);
  }
}

TEST_F(QueryTest, InsertingIntoAnUnreadQueryLeavesTheTableUnread) {
  // The 50 rows (mesa "1", items 1 to 50) are written through a second connection on the same
  // scratch database.
  TFDConnection other;
  database_.Configure(other);
  TFDQuery many(other, "Query");
  many.SQL("insert into itens (mesa, item) values ('1', :item)");
  for (int item = 1; item <= 50; ++item) {
    many.ParamByName("item").AsInteger(item);
    many.ExecSQL();
  }
  TFDQuery qry(connection_, "qryItensWeb");
  qry.SQL("select * from itens");
  qry.UpdateTable("ITENS", "MESA;ITEM");
  qry.Open();
  qry.Insert();
  qry.FieldByName("MESA").AsString("2");
  qry.FieldByName("ITEM").AsInteger(1);
  qry.Post();
  // Insert and Post on the unread query do not fetch the table's rows.
  EXPECT_EQ(qry.RecordCount(), 1);  // the new row is the only one in memory
  EXPECT_EQ(qry.RecNo(), 1);
  EXPECT_EQ(qry.FieldByName("MESA").AsString(), "2");
  // 50 rows from the other connection plus the one posted here make 51, and reopening reads all of
  // them.
  EXPECT_EQ(Scalar("select count(*) from itens"), "51");
  qry.Close();
  qry.Open();
  EXPECT_EQ(qry.RecordCount(), 51);
}

// Open runs the statement, so an unknown column throws there, and the query stays inactive.
TEST_F(QueryTest, AStatementThatDoesNotPrepareStillFailsAtOpen) {
  TFDQuery qry(connection_, "qryMesas");
  qry.SQL("select nope from cabespera");
  EXPECT_THROW(qry.Open(), EDatabaseError);
  EXPECT_FALSE(qry.Active());
}

}  // namespace

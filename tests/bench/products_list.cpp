// The products screen's list of 300 products with pictures: the tap on "Todos
// Produtos" until its answer is applied, and the list's bytes, as ratios to
// the same rows (pictures included) fetched directly through platform/data.
// Run by hand: products_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/web/app/registry.h"
#include "platform/web/app/web_application.h"
#include "tests/bench/working_folder.h"
#include "tests/support/browser/test_browser.h"
#include "tests/support/database/test_database.h"

namespace {

using Clock = std::chrono::steady_clock;
// The only active products once AddProducts has run; the screen's grid and ListDirect must each
// return exactly this many rows, or the run exits with code 1.
constexpr int kProducts = 300;
constexpr int kRounds = 50;
const char* const kStatement =
    "select cdmrc,descrmerc,prvenda1,foto from mercad where status = 'A' order by descrmerc";

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Takes the vector by copy, so sorting leaves the caller's samples in order; with an even count it
// returns the upper middle, e.g. the 50 rounds give the 26th smallest (index 25).
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps the PNG bytes exactly as stored in the file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The demo's pictures, each product's made unique by bytes after the PNG's end.
size_t AddProducts(TestDatabase& db) {
  std::vector<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(__FILE__).parent_path() / "../../db/pictures"))
    pictures.push_back(ReadFile(entry.path()));
  size_t bytes = 0;
  // Every existing product goes inactive first, so the statement's status = 'A' filter sees only
  // the rows inserted below.
  db.Exec("update mercad set status = 'I'");
  for (int i = 0; i < kProducts; ++i) {
    // The pictures cycle over the folder's files in the iterator's order, and the product's index
    // appended after them makes each one distinct; e.g. with 4 files, product 5 gets the second
    // file read plus "5".
    std::string picture = pictures[i % pictures.size()] + std::to_string(i);
    bytes += picture.size();
    db.Exec(
        "insert into mercad (cdmrc, descrmerc, prvenda1, status, cdgrupo, cdsgrup, foto)"
        " values (:cdmrc, :descrmerc, 9.9, 'A', '001', '001', :foto)",
        {{"cdmrc", "B" + std::to_string(i)},
         {"descrmerc", "PRODUTO DE TESTE " + std::to_string(1000 + i)},
         {"foto", BlobBytes{std::move(picture)}}});
  }
  // The sum of all inserted pictures, the denominator of the bytes ratio.
  return bytes;
}

// The same statement on an attachment kept open, as the session keeps its own.
double ListDirect(TFDQuery& list) {
  const auto before = Clock::now();
  // Closing before opening makes each round run the statement again.
  list.Close();
  list.Open();
  size_t bytes = 0;
  // Every field's bytes are read, so the direct side also pays for fetching the pictures, as the
  // screen does.
  for (list.First(); !list.Eof(); list.Next())
    for (const char* field : {"CDMRC", "DESCRMERC", "PRVENDA1", "FOTO"})
      bytes += list.FieldByName(field).AsBytes().size();
  if (list.RecordCount() != kProducts || bytes == 0) std::exit(1);
  return Micros(Clock::now() - before);
}

}  // namespace

int main() {
  setenv("TRAMONDA_SESSION_WAIT_MS", "0", 1);
  TestDatabase db(TestDatabase::kDemo);
  const size_t pictureBytes = AddProducts(db);
  // An open row for table 5, so the keypad's 5 and Confirmar below find a table to order on.
  db.Exec("insert into cabespera (mesa, vendedor, terminal) values ('5', '001', 'WEB')");
  const WorkingFolder folder("products-bench", db.Path());
  {
    WebSettings settings = BenchSettings();
    WebApplication app(settings, RegisteredClasses());
    TestBrowser b(app);
    b.Type("edtUsuario", "001");
    b.Type("edtLoja", "001");
    b.Type("edtSenha", "123");
    b.Tap("Entrar");
    b.Tap("Pedidos");
    b.Tap("5");
    b.Tap("Confirmar");

    TFDConnection connection;
    connection.Param("Database", db.Path());
    connection.Param("User_Name", "SYSDBA");
    TFDQuery list(connection, "qryProdutos");
    list.SQL(kStatement);

    std::vector<double> screen, direct;
    size_t listBytes = 0;
    for (int i = 0; i < kRounds; ++i) {  // interleaved, so both see the same machine
      const auto before = Clock::now();
      // The time runs from the tap until the test browser has applied the answer.
      b.Tap("Todos Produtos");
      screen.push_back(Micros(Clock::now() - before));
      if (b.GridRows("ListGrupos").size() != kProducts) std::exit(1);
      // The size of the grid control's JSON; only the last round's value is printed.
      listBytes = b.Control("ListGrupos").dump().size();
      // Fechar closes the list, so the next round opens it anew.
      b.Tap("Fechar");
      direct.push_back(ListDirect(list));
    }
    const double s = Median(screen), d = Median(direct);
    std::printf("list on the screen      median %8.0f us, %7zu bytes\n", s, listBytes);
    std::printf("same rows, platform/data median %8.0f us, %7zu bytes of pictures\n", d,
                pictureBytes);
    // Bytes ratio example: a 1,300,000-byte list over 1,000,000 bytes of pictures prints 1.300.
    std::printf("time ratio %.2f, bytes ratio %.3f\n", s / d,
                static_cast<double>(listBytes) / static_cast<double>(pictureBytes));
  }
}

// Data-aware grid and entry on a real query of a fresh embedded database.
#include <gd.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/web/app/web_application.h"
#include "platform/web/pictures/picture_cache.h"
#include "platform/web/sessions/session.h"
#include "platform/web/sessions/session_lock.h"
#include "tests/data/scratch_database.h"
#include "tests/support/browser/test_browser.h"
#include "tests/web/test_screens.h"

namespace {

using nlohmann::json;

using Image = std::unique_ptr<gdImage, decltype(&gdImageDestroy)>;

// A picture with a transparent left half and an opaque red right half.
std::string MakePicture(int width, int height, bool png) {
  Image image(gdImageCreateTrueColor(width, height), gdImageDestroy);
  gdImageAlphaBlending(image.get(), 0);
  gdImageFilledRectangle(image.get(), 0, 0, width / 2 - 1, height - 1,
                         gdTrueColorAlpha(0, 0, 0, gdAlphaTransparent));
  gdImageFilledRectangle(image.get(), width / 2, 0, width - 1, height - 1, gdTrueColor(255, 0, 0));
  gdImageSaveAlpha(image.get(), 1);
  int size = 0;
  void* bytes = png ? gdImagePngPtr(image.get(), &size) : gdImageJpegPtr(image.get(), &size, 90);
  std::string picture(static_cast<const char*>(bytes), size);
  gdFree(bytes);
  return picture;
}

Image ReadPng(const std::string& bytes) {
  return Image(
      gdImageCreateFromPngPtr(static_cast<int>(bytes.size()), const_cast<char*>(bytes.data())),
      gdImageDestroy);
}

const std::string kLargePng = MakePicture(1000, 400, true);
const std::string kSmallJpeg = MakePicture(100, 50, false);
const std::string kDamagedPng("\x89PNG\r\n\x1a\nfake", 12);
const std::string kNoPicture = "no picture at all";

// A tiny table of items in its own database, removed afterwards.
class DataControlsTest : public ::testing::Test {
 protected:
  DataControlsTest() {
    TestKnobs::databasePath = items_.Path();
    TFDConnection c;
    items_.Configure(c);
    TFDQuery insert(c, "insert");
    insert.SQL(
        "insert into itens (codigo, nome, preco, foto) values (:codigo, :nome, :preco, :foto)");
    const struct {
      int codigo;
      const char* nome;
      double preco;
      std::string foto;
    } rows[] = {{1, "Água", 3.5, kLargePng}, {2, "Café", 1234.25, ""},  {3, "Pão", 0.1, kSmallJpeg},
                {4, "Suco", 2, kDamagedPng}, {5, "Chá", 2, kNoPicture}, {6, "Gelo", 2, kLargePng}};
    for (const auto& row : rows) {
      insert.ParamByName("codigo").AsInteger(row.codigo);
      insert.ParamByName("nome").AsString(row.nome);
      insert.ParamByName("preco").AsFloat(row.preco);
      if (row.foto.empty())
        insert.ParamByName("foto").Clear();
      else
        insert.ParamByName("foto").AsBytes(row.foto);
      insert.ExecSQL();
    }
    c.Close();
  }
  ~DataControlsTest() override {
    app_.reset();  // detaches the sessions' connections
    TestKnobs::databasePath.clear();
  }

  // Opens the items' screen and reads its grid's rows.
  static std::vector<std::vector<std::string>> ShowItems(TestBrowser& b) {
    b.Tap("Menu");
    b.Tap("Dados");
    return b.GridRows("grdItens");
  }

  // Goes after the application, whose sessions attach to it.
  ScratchDatabase items_{
      "create table itens (codigo integer not null primary key, nome varchar(12),"
      " preco decimal(18,2), foto blob sub_type 0)"};
  std::unique_ptr<WebApplication> app_ =
      std::make_unique<WebApplication>(TestSettings(), TestRegistrations());
};

TEST_F(DataControlsTest, AGridShowsEveryRowWithFormatsAndPictureUrls) {
  TestBrowser b(*app_);
  const auto rows = ShowItems(b);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0][1], "Água");
  EXPECT_EQ(rows[1][2], "1,234.25");
  EXPECT_EQ(rows[2][2], "0.10");
  EXPECT_EQ(rows[1][3], "");  // no picture
  EXPECT_EQ(b.Control("grdItens")["cssClass"], "loading loading-indicator");

  const HttpResponse png = b.Get(rows[0][3]);
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.contentType, "image/png");
  EXPECT_NE(png.Header("Cache-Control").find("max-age"), std::string_view::npos);
  EXPECT_EQ(b.Get("/m/pic/0000000000000000c").status, 404);
  TestBrowser other(*app_);
  EXPECT_EQ(other.Get(rows[0][3]).status, 404);  // pictures belong to their session
}

TEST_F(DataControlsTest, ALargePictureIsServedAtTwiceTheColumnsWidthWithItsAspectAndAlpha) {
  TestBrowser b(*app_);
  const auto rows = ShowItems(b);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[5][3], rows[0][3]);  // the same picture in two rows is one picture

  const HttpResponse served = b.Get(rows[0][3]);
  ASSERT_EQ(served.contentType, "image/png");
  EXPECT_LT(served.body.size(), kLargePng.size());
  const Image thumbnail = ReadPng(served.body);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(gdImageSX(thumbnail.get()), 160);
  EXPECT_EQ(gdImageSY(thumbnail.get()), 64);
  const int left = gdImageGetTrueColorPixel(thumbnail.get(), 10, 32);
  const int right = gdImageGetTrueColorPixel(thumbnail.get(), 150, 32);
  EXPECT_EQ(gdTrueColorGetAlpha(left), gdAlphaTransparent);
  EXPECT_EQ(gdTrueColorGetAlpha(right), gdAlphaOpaque);
  EXPECT_EQ(gdTrueColorGetRed(right), 255);

  b.Tap("Inserir");  // a render after the post names the same pictures again
  b.Tap("Gravar");
  EXPECT_EQ(b.GridRows("grdItens")[0][3], rows[0][3]);
}

TEST_F(DataControlsTest, PicturesThatNeedNoScalingAreServedAsTheyCame) {
  TestBrowser b(*app_);
  const auto rows = ShowItems(b);
  ASSERT_EQ(rows.size(), 6u);
  const struct {
    int row;
    const std::string& bytes;
    const char* type;
  } cases[] = {{2, kSmallJpeg, "image/jpeg"},
               {3, kDamagedPng, "image/png"},
               {4, kNoPicture, "application/octet-stream"}};
  for (const auto& c : cases) {
    const HttpResponse served = b.Get(rows[c.row][3]);
    EXPECT_EQ(served.status, 200) << c.row;
    EXPECT_EQ(served.contentType, c.type) << c.row;
    EXPECT_EQ(served.body, c.bytes) << c.row;
  }
}

TEST_F(DataControlsTest, APictureIsScaledOnceForEverySessionThatShowsIt) {
  TestBrowser first(*app_), second(*app_);
  const auto rows = ShowItems(first);
  ASSERT_EQ(ShowItems(second)[0][3], rows[0][3]);  // the URL names the content
  const size_t before = PictureCache::Shared().ScaledBytes();
  const HttpResponse served = first.Get(rows[0][3]);
  const size_t once = PictureCache::Shared().ScaledBytes();
  EXPECT_EQ(once - before, served.body.size());
  EXPECT_EQ(second.Get(rows[0][3]).body, served.body);
  EXPECT_EQ(PictureCache::Shared().ScaledBytes(), once);  // kept once, not per session
}

TEST(PictureCache, KeepsOneSourceAndTheRecentlyServedWithinItsBound) {
  const size_t bound = kSmallJpeg.size() + 1;  // room for one of the two pictures
  PictureCache cache(bound);
  auto source = cache.Source("png", kLargePng);
  EXPECT_EQ(cache.Source("png", std::string(kLargePng)), source);  // the same copy
  auto small = cache.Source("jpeg", kSmallJpeg);

  const auto scaled = cache.Scaled("png-160", *source, 160);
  ASSERT_LT(scaled->bytes.size(), kSmallJpeg.size());
  EXPECT_EQ(cache.Scaled("png-160", *source, 160), scaled);  // not scaled again
  const auto jpeg = cache.Scaled("jpeg-0", *small, 0);
  EXPECT_EQ(jpeg->bytes, kSmallJpeg);
  EXPECT_EQ(cache.ScaledBytes(), kSmallJpeg.size());  // the least recently served went
  const auto again = cache.Scaled("png-160", *source, 160);
  EXPECT_NE(again, scaled);  // scaled again from its source
  EXPECT_EQ(again->bytes, scaled->bytes);
  EXPECT_EQ(again->contentType, "image/png");
  EXPECT_LE(cache.ScaledBytes(), bound);

  const std::weak_ptr<const std::string> released = source;
  source.reset();
  EXPECT_TRUE(released.expired());  // a source lives as long as a session shows it
}

TEST_F(DataControlsTest, ATappedRowBecomesTheCurrentRowBeforeTheHandler) {
  TestBrowser b(*app_);
  b.Tap("Entrar");  // signed in: a failure's text is shown
  b.Tap("Menu");
  b.Tap("Dados");
  for (int row : {2, 0, 1}) {
    b.TapRow("grdItens", row);
    EXPECT_EQ(b.CurrentRow("grdItens"), row);
    EXPECT_EQ(b.Caption("lblLinha"), b.GridRows("grdItens")[row][1]);
    EXPECT_EQ(b.Caption("edtNome"), b.GridRows("grdItens")[row][1]);
  }
  // Past the rows, and past an int (which must not wrap round onto row 1).
  for (const int64_t beyond : {int64_t{9}, (int64_t{1} << 32) + 1}) {
    b.TapRow("grdItens", 2);
    const HttpResponse answer = b.SendEvent(
        {{"form", b.ScreenId("TestData")},
         {"control", "grdItens"},
         {"event", "click"},
         {"args", {{"row", beyond}, {"rendering", b.Control("grdItens")["rendering"]}}}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(b.Message(), "Linha inexistente.") << beyond;
    b.DismissMessage();
    EXPECT_EQ(b.CurrentRow("grdItens"), 2) << beyond;
  }
}

// The tap on "Pão" as the first rows showed it, sent after something changed them:
// the row with Pão's key is the one tapped.
TEST_F(DataControlsTest, ATapOnRowsThatChangedSinceTheyWereShownTakesTheRowTappedWhereverItIs) {
  const char* const kGone = "Registro não está mais na lista!";
  auto replaceQuery = [](TestBrowser& b, const char* sql) {  // not shown before the tap
    std::shared_ptr<TUniSession> session = b.Application().Sessions().Find(b.SessionId());
    TSessionLock lock(*session);
    TestModule().qryItens->Close();
    if (!sql) return;
    TestModule().qryItens->SQL(sql);
    TestModule().qryItens->Open();
  };
  const struct {
    const char* change;
    std::function<void(TestBrowser&)> make;
    std::vector<std::string> rowsAfter;  // NOME of each row
    int chosen;                          // Pão's row after the tap; -1: nothing chosen
  } cases[] = {
      // the removal last: it changes the table for the cases after it
      {"nothing at all", [](TestBrowser&) {}, {"Água", "Café", "Pão", "Suco", "Chá", "Gelo"}, 2},
      {"another row tapped",
       [](TestBrowser& b) { b.TapRow("grdItens", 4); },
       {"Água", "Café", "Pão", "Suco", "Chá", "Gelo"},
       2},
      {"a search that keeps it", [](TestBrowser& b) { b.Type("edtBusca", "P"); }, {"Pão"}, 0},
      {"a search that leaves it out",
       [](TestBrowser& b) { b.Type("edtBusca", "Ch"); },
       {"Chá"},
       -1},
      {"the list closed, not yet shown", [&](TestBrowser& b) { replaceQuery(b, nullptr); }, {}, -1},
      {"reordered, not yet shown",
       [&](TestBrowser& b) { replaceQuery(b, "select * from itens order by codigo desc"); },
       {"Gelo", "Chá", "Suco", "Pão", "Café", "Água"},
       3},
      {"shown again and again since, each time other rows",
       [](TestBrowser& b) {
         for (const char* search : {"o", "", "o", "", "o"}) b.Type("edtBusca", search);
       },
       {"Pão", "Suco", "Gelo"},
       -1},
      {"shown again since, a few times",
       [](TestBrowser& b) {
         for (const char* search : {"o", "", "o"}) b.Type("edtBusca", search);
       },
       {"Pão", "Suco", "Gelo"},
       0},
      {"two rows with its key, not yet shown",
       [&](TestBrowser& b) {
         replaceQuery(b, "select * from itens union all select * from itens where codigo = 3");
       },
       {"Água", "Café", "Pão", "Suco", "Chá", "Gelo", "Pão"},
       -1},
      {"a row removed",
       [](TestBrowser& b) {
         b.TapRow("grdItens", 0);
         b.Tap("Remover");
       },
       {"Café", "Pão", "Suco", "Chá", "Gelo"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    TestBrowser b(*app_);
    ShowItems(b);
    const json shown = b.Control("grdItens");  // the rows the waiter taps on
    c.make(b);
    const std::string before = b.Caption("lblLinha");
    const int currentBefore = b.CurrentRow("grdItens");
    const HttpResponse r = b.SendEvent({{"form", b.ScreenId("TestData")},
                                        {"control", "grdItens"},
                                        {"event", "click"},
                                        {"args", {{"row", 3}, {"rendering", shown["rendering"]}}}});
    ASSERT_EQ(r.status, 200);
    EXPECT_FALSE(json::parse(r.body).contains("refused"));
    std::vector<std::string> names;
    for (const auto& row : b.GridRows("grdItens")) names.push_back(row[1]);
    EXPECT_EQ(names, c.rowsAfter);
    if (c.chosen >= 0) {
      EXPECT_EQ(b.Message(), "");
      EXPECT_EQ(b.Caption("lblLinha"), "Pão");
      EXPECT_EQ(b.CurrentRow("grdItens"), c.chosen);
      continue;
    }
    EXPECT_EQ(b.Messages(), std::vector<std::string>{kGone});
    EXPECT_EQ(b.Caption("lblLinha"), before);
    if (names.empty()) continue;
    EXPECT_EQ(b.CurrentRow("grdItens"), currentBefore);
    b.TapRow("grdItens", 0);  // the list as shown now takes taps
    EXPECT_EQ(b.Caption("lblLinha"), names[0]);
  }
}

// Rows that do not hold their query's key are named by all of their fields.
TEST_F(DataControlsTest, ATapOnRowsWithoutTheirKeyIsNamedByAllTheirFields) {
  const char* const kGone = "Registro não está mais na lista!";
  TestBrowser b(*app_);
  ShowItems(b);
  auto replaceQuery = [&](const char* sql) {
    std::shared_ptr<TUniSession> session = b.Application().Sessions().Find(b.SessionId());
    TSessionLock lock(*session);
    TestModule().qryItens->Close();
    TestModule().qryItens->SQL(sql);
    TestModule().qryItens->Open();
  };
  auto tap = [&](const json& shown, int row) {
    b.SendEvent({{"form", b.ScreenId("TestData")},
                 {"control", "grdItens"},
                 {"event", "click"},
                 {"args", {{"row", row}, {"rendering", shown["rendering"]}}}});
  };
  replaceQuery("select nome, preco, foto from itens order by codigo");
  b.TapRow("grdItens", 0);  // on the rows named by their key, which these rows lack
  EXPECT_EQ(b.Messages(), std::vector<std::string>{kGone});
  b.DismissMessage();
  const json shown = b.Control("grdItens");  // Água, Café, Pão, ... without their key
  ASSERT_EQ(shown["rows"][2][1], "Pão");

  replaceQuery("select nome, preco, foto from itens order by codigo desc");
  tap(shown, 3);
  EXPECT_EQ(b.Message(), "");
  EXPECT_EQ(b.Caption("lblLinha"), "Pão");
  EXPECT_EQ(b.CurrentRow("grdItens"), 3);

  replaceQuery(
      "select nome, preco, foto from itens union all"
      " select nome, preco, foto from itens where codigo = 3");
  tap(shown, 3);
  EXPECT_EQ(b.Messages(), std::vector<std::string>{kGone});
}

// A tap names its row by the rendering it was made on, never by its place in other rows.
TEST_F(DataControlsTest, ATapOnRowsChangedSinceIsNotTakenByItsPlace) {
  TestBrowser b(*app_);
  ShowItems(b);
  const json shown = b.Control("grdItens");
  b.Type("edtBusca", "o");  // Pão, Suco, Gelo: Pão first, where Água was
  const HttpResponse r = b.SendEvent({{"form", b.ScreenId("TestData")},
                                      {"control", "grdItens"},
                                      {"event", "click"},
                                      {"args", {{"row", 1}, {"rendering", shown["rendering"]}}}});
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(b.Message(), "Registro não está mais na lista!");
  EXPECT_EQ(b.Caption("lblLinha"), "");
}

// The rows stay in the browser while they are the same: a tap answers with the current row.
TEST_F(DataControlsTest, ATapThatOnlyMovesTheCurrentRowSendsTheCurrentRowNotTheRows) {
  TestBrowser b(*app_);
  const auto rows = ShowItems(b);
  auto gridIn = [](const HttpResponse& r) {
    for (const json& c : json::parse(r.body).value("controls", json::array()))
      if (c["name"] == "grdItens") return c;
    return json();
  };
  auto tap = [&](int row) {
    return b.SendEvent(
        {{"form", b.ScreenId("TestData")},
         {"control", "grdItens"},
         {"event", "click"},
         {"args", {{"row", row}, {"rendering", b.Control("grdItens")["rendering"]}}}});
  };
  for (int row : {3, 1, 6, 6}) {
    const HttpResponse r = tap(row);
    const json grid = gridIn(r);
    ASSERT_TRUE(grid.is_object()) << row;
    EXPECT_FALSE(grid.contains("rows")) << row;
    EXPECT_EQ(grid["current"], row);
    EXPECT_EQ(b.Caption("lblLinha"), rows[row - 1][1]);
  }
  EXPECT_EQ(b.GridRows("grdItens"), rows);

  // The same rows read again are not sent again either; other rows are.
  auto search = [&](const char* text) {
    const int form = b.ScreenId("TestData");
    return gridIn(
        b.SendEvent({{"form", form},
                     {"control", "edtBusca"},
                     {"event", "change"},
                     {"values", {{{"form", form}, {"control", "edtBusca"}, {"value", text}}}}}));
  };
  const json same = search("");
  EXPECT_FALSE(same.contains("rows"));
  EXPECT_EQ(same["current"], 1);
  EXPECT_EQ(b.GridRows("grdItens"), rows);
  EXPECT_EQ(search("o")["rows"].size(), 3u);
  EXPECT_FALSE(gridIn(tap(2)).contains("rows"));

  // A page loaded again gets them whole.
  b.Reload();
  EXPECT_EQ(b.GridRows("grdItens").size(), 3u);
  EXPECT_EQ(b.CurrentRow("grdItens"), 1);
}

TEST_F(DataControlsTest, ADataAwareEntryWritesIntoTheCurrentRowAsTyped) {
  TestBrowser b(*app_);
  b.Tap("Menu");
  b.Tap("Dados");
  b.Tap("Inserir");
  b.Type("edtNome", "chá gelado com limão");  // upper-cased and cut to the column's 12
  b.Tap("Gravar");
  const auto rows = b.GridRows("grdItens");
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[6][0], "99");
  EXPECT_EQ(rows[6][1], "CHÁ GELADO C");
  b.TapRow("grdItens", 0);
  b.Type("edtNome", "agua");  // a browsed row goes into edit
  b.Tap("Gravar");
  EXPECT_EQ(b.GridRows("grdItens")[0][1], "AGUA");

  // Typed, then the title bar's close button: the row still gets the text.
  b.Tap("Inserir");
  b.Type("edtNome", "suco");
  b.TapClose();
  EXPECT_EQ(b.TopScreen(), "TestMenu");
  std::shared_ptr<TUniSession> session = app_->Sessions().Find(b.SessionId());
  TSessionLock lock(*session);
  EXPECT_EQ(TestModule().qryItens->State(), TDataSetState::Insert);
  EXPECT_EQ(TestModule().qryItens->FieldByName("NOME").AsString(), "SUCO");
}

TEST_F(DataControlsTest, ADatabaseFailureInAHandlerReachesTheErrorDisplay) {
  TestBrowser b(*app_);
  b.Tap("Entrar");  // signed in: a failure's text is shown
  b.Tap("Menu");
  b.Tap("Dados");
  b.Tap("Inserir");
  b.Tap("Gravar");
  b.Tap("Inserir");  // the same key again: the database refuses the post
  b.Tap("Gravar");
  EXPECT_NE(b.Message().find("PRIMARY or UNIQUE KEY"), std::string::npos) << b.Message();
  b.DismissMessage();
  EXPECT_EQ(b.TopScreen(), "TestData");
}

// Rows that fail to come while the answer is built (a computed column divides
// by zero while a flag row exists): the event is still served once. Its answer
// is the error display and the list as it stands, without the rows it could
// not read; the resend gets that answer and runs nothing again; the next
// reading of the list, the fault gone, shows the rows.
TEST_F(DataControlsTest, RowsThatFailWhileTheAnswerIsBuiltLeaveTheEventServedOnce) {
  TFDConnection direct;
  items_.Configure(direct);
  direct.ExecSQL("create table falha (ligada integer)");
  direct.ExecSQL(
      "alter table itens add falha computed by (1 / (1 - (select count(*) from falha)))");
  const auto rows = [&] {
    TFDQuery count(direct, "count");
    count.SQL("select count(*) from itens");
    count.Open();
    return count.Fields(0).AsInteger();
  };
  TestBrowser b(*app_);
  b.Tap("Entrar");  // signed in: a failure's text is shown
  ASSERT_EQ(ShowItems(b).size(), 6u);

  direct.ExecSQL("insert into falha values (1)");
  const json remove = {{"seq", json::parse(b.Get("/m/state").body)["seq"].get<int>() + 1},
                       {"form", b.ScreenId("TestData")},
                       {"control", "btRemover"},
                       {"event", "click"},
                       {"values", json::array()}};
  const HttpResponse answer = b.SendEvent(remove);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_NE(b.Message().find("divide by zero"), std::string::npos) << b.Message();
  EXPECT_EQ(b.TopScreen(), "TestData");
  EXPECT_TRUE(b.GridRows("grdItens").empty()) << "no rows it could not read";
  EXPECT_EQ(rows(), 5);

  const HttpResponse resent = b.SendEvent(remove);
  EXPECT_EQ(resent.status, 200);
  EXPECT_EQ(resent.body, answer.body);
  EXPECT_EQ(rows(), 5) << "the handler ran once";

  direct.ExecSQL("delete from falha");
  b.DismissMessage();
  b.Type("edtBusca", "");  // the list read again
  EXPECT_EQ(b.GridRows("grdItens").size(), 5u);
  b.Reload();
  EXPECT_EQ(b.GridRows("grdItens").size(), 5u);
  direct.Close();
}

}  // namespace

// Screens, boxes and the event road, driven in-process by the test browser.
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "platform/web/app/error_text.h"
#include "platform/web/app/web_application.h"
#include "platform/web/sessions/box_queue.h"
#include "tests/support/browser/test_browser.h"
#include "tests/web/test_screens.h"

namespace {

using nlohmann::json;

// Each test gets a fresh application and one browser bound to it. The application member is
// declared first because members are built in declaration order and the browser is constructed
// from it.
class ScreensTest : public ::testing::Test {
 protected:
  WebApplication app_{TestSettings(), TestRegistrations()};
  TestBrowser b_{app_};
};

// A new browser's first page creates a session whose only screen is TestLogin. Hidden and disabled
// controls are still reported, with their flags.
TEST_F(ScreensTest, ASessionStartsOnTheSignInScreen) {
  EXPECT_EQ(b_.Screens(), std::vector<std::string>{"TestLogin"});
  EXPECT_EQ(b_.ScreenCaption(), "Teste 1.0");
  EXPECT_EQ(b_.Control("edtUsuario")["emptyText"], "CÓDIGO GARÇOM");
  EXPECT_TRUE(b_.Control("edtSenha")["password"].get<bool>());
  EXPECT_FALSE(b_.Visible("Oculto"));
  EXPECT_FALSE(b_.Enabled("Desligado"));
}

TEST_F(ScreensTest, ShowRunsOnShowEachTimeAndRaisesAnOpenScreen) {
  b_.Tap("Menu");
  EXPECT_EQ(b_.TopScreen(), "TestMenu");
  // The show handler counts its runs into this caption: opening the menu gives 1, showing it again
  // while open gives 2, and raising it above the dialog gives 3.
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 1");
  b_.Tap("De novo");  // shown again while open: the show handler runs again
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 2");
  b_.Tap("Modal");
  EXPECT_EQ(b_.Screens(), (std::vector<std::string>{"TestLogin", "TestMenu", "TestDialog"}));
  b_.Tap("Menu acima");  // Show() of a screen beneath brings it to the top
  EXPECT_EQ(b_.Screens(), (std::vector<std::string>{"TestLogin", "TestDialog", "TestMenu"}));
  // Raising a screen that is already open runs its show handler once more, so the counter reaches
  // 3.
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 3");
}

TEST_F(ScreensTest, ShowModalOfAShownScreenDoesNothing) {
  b_.Tap("Menu");
  b_.Tap("Modal");
  // ShowModal on the dialog that is already on top leaves the stack unchanged.
  b_.Tap("Modal de novo");
  EXPECT_EQ(b_.Screens(), (std::vector<std::string>{"TestLogin", "TestMenu", "TestDialog"}));
  // A tap on the screen beneath, sent before the dialog came, runs nothing.
  EXPECT_THROW(b_.Tap("TestMenu.btModal"), std::runtime_error);
  // The session's lock is held while SessionForm reads the dialog, as a request would hold it. A
  // count of 1 shows the second ShowModal ran no show handler.
  TSessionLock lock(*app_.Sessions().Find(b_.SessionId()));
  EXPECT_EQ(SessionForm<TTestDialog>().shows, 1);
}

TEST_F(ScreensTest, ShowModalOfAScreenBeneathBringsItUpAndShowsItAgain) {
  b_.Tap("Menu");
  b_.Tap("Modal");
  b_.Tap("Menu acima");  // the dialog, still open, beneath the menu
  // The dialog, now beneath the menu, comes back to the top without being pushed a second time.
  b_.Tap("Modal");
  EXPECT_EQ(b_.Screens(), (std::vector<std::string>{"TestLogin", "TestMenu", "TestDialog"}));
  b_.Tap("Alvo");  // it takes taps again
  EXPECT_EQ(b_.Message(), "alvo");
  TSessionLock lock(*app_.Sessions().Find(b_.SessionId()));
  // The dialog was shown twice: when it opened, and when ShowModal brought it back up.
  EXPECT_EQ(SessionForm<TTestDialog>().shows, 2);
}

TEST_F(ScreensTest, CloseDiscardsSoTheNextUseStartsAfresh) {
  b_.Tap("Menu");
  b_.Tap("De novo");
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 2");
  // Closing discards the menu, so the counter it kept is lost with it.
  b_.Tap("Fechar");
  EXPECT_EQ(b_.Screens(), std::vector<std::string>{"TestLogin"});
  b_.Tap("Menu");
  // The rebuilt menu counts from 1 again rather than going on to 3.
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 1");
}

TEST_F(ScreensTest, TheTitleBarCloseButtonClosesWithoutRunningHandlers) {
  b_.Tap("Menu");
  EXPECT_FALSE(b_.Control("lblMostrada").is_null());
  // The title bar's close removes the screen just as Fechar does, and without running any handler.
  b_.TapClose();
  EXPECT_EQ(b_.Screens(), std::vector<std::string>{"TestLogin"});
  EXPECT_THROW(b_.TapClose(), std::runtime_error);  // the sign-in screen has none
  b_.Tap("Menu");
  // The menu closed from the title bar was discarded too: its counter starts over.
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 1");
}

TEST_F(ScreensTest, MessagesComeInOrderAndKeepTheirLineBreaks) {
  b_.Tap("Menu");
  b_.Tap("Duas");
  // Messages lists the open boxes oldest first, and Message is the oldest. The CR LF pair inside
  // the second box survives unchanged.
  EXPECT_EQ(b_.Messages(), (std::vector<std::string>{"Primeira", "Linha 1\r\nLinha 2"}));
  b_.DismissMessage();
  EXPECT_EQ(b_.Message(), "Linha 1\r\nLinha 2");
  b_.DismissMessage();
  // With no box left, Message is the empty string.
  EXPECT_EQ(b_.Message(), "");
}

TEST_F(ScreensTest, AQuestionAnswersThroughItsCallbackInALaterRequest) {
  b_.Tap("Menu");
  for (bool yes : {true, false}) {
    b_.Tap("Perguntar");
    EXPECT_EQ(b_.Message(), "Confirma?");
    // On the second pass the label still holds the first pass's "sim", so the handler returned
    // before any answer came.
    EXPECT_EQ(b_.Caption("lblResposta"), yes ? "" : "sim");  // nothing waited for the answer
    EXPECT_THROW(b_.Tap("Duas"), std::runtime_error);        // a question must be answered first
    b_.Answer(yes);
    EXPECT_EQ(b_.Caption("lblResposta"), yes ? "sim" : "não");
  }
}

TEST_F(ScreensTest, AnAnswerForAClosedScreenRunsNothing) {
  b_.Tap("Menu");
  b_.Tap("Sair perguntando");
  // The handler closed the menu and then asked a question, leaving only the sign-in screen with
  // the question open.
  EXPECT_EQ(b_.Screens(), std::vector<std::string>{"TestLogin"});
  b_.Answer(true);  // the callback would touch the discarded screen
  // The callback was dropped, and no error box replaced it.
  EXPECT_EQ(b_.Message(), "");
}

// Before sign-in its text is not shown (it may be a database's, about the schema).
TEST_F(ScreensTest, AnUncaughtFailureBecomesAnErrorBoxAndTheSessionGoesOn) {
  // Stderr is captured so the test can check that the real text of the failure was logged with the
  // client's address.
  testing::internal::CaptureStderr();
  b_.Tap("Falhar");
  EXPECT_EQ(b_.Message(), kErrorBeforeSignIn);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "error before sign-in: address " + b_.ClientAddress() + ": Falha de teste\n"),
            std::string::npos);
  // What the handler changed before it threw stays on the screen.
  EXPECT_EQ(b_.Control("btFalhar")["caption"], "Falhou");
  b_.Tap("Entrar");  // signed in
  b_.Tap("btFalhar");
  // After sign-in the box shows the exception's own text instead of the generic one.
  EXPECT_EQ(b_.Message(), "Falha de teste");
  b_.Tap("Menu");
  // The session still takes events after the failure.
  EXPECT_EQ(b_.TopScreen(), "TestMenu");
}

TEST_F(ScreensTest, UpperCaseEntriesAndChangeEventsComeFromTheBrowserOnly) {
  b_.Tap("Menu");
  b_.Tap("Modal");
  b_.Type("edtBusca", "pão de açúcar");
  // The typed lower-case text reaches the handler upper-cased.
  EXPECT_EQ(b_.Caption("lblBusca"), "busca: PÃO DE AÇÚCAR");
  // A browser that sent small letters still gets capitals on the server.
  b_.SendEvent(
      {{"form", b_.ScreenId("TestDialog")},
       {"control", "edtBusca"},
       {"event", "change"},
       {"values",
        {{{"form", b_.ScreenId("TestDialog")}, {"control", "edtBusca"}, {"value", "ação"}}}}});
  EXPECT_EQ(b_.Caption("lblBusca"), "busca: AÇÃO");
  // The server upper-cases the value and sends it back to the entry, so the browser shows what the
  // handler saw.
  EXPECT_EQ(b_.Caption("edtBusca"), "AÇÃO");
}

// Control characters never reach a handler or the browser's entry; a line break becomes a space.
TEST_F(ScreensTest, EntriesDropControlCharactersAndTurnLineBreaksIntoSpaces) {
  b_.Tap("Menu");
  b_.Tap("Modal");
  const struct {
    std::string typed, kept;
  } cases[] = {
      {std::string("a\0b", 3), "AB"},
      {"a\x1b[1mb", "A[1MB"},
      {"sem\r\nsal", "SEM SAL"},
      {"sem\rsal\ncebola", "SEM SAL CEBOLA"},
      {"\r\n\r\n", "  "},
      {"\ttab\x7f\x01\x1f", "TAB"},
      {"pão</lf>   açúcar", "PÃO</LF>   AÇÚCAR"},
  };
  for (const auto& c : cases) {
    const HttpResponse r = b_.SendEvent(
        {{"form", b_.ScreenId("TestDialog")},
         {"control", "edtBusca"},
         {"event", "change"},
         {"values",
          {{{"form", b_.ScreenId("TestDialog")}, {"control", "edtBusca"}, {"value", c.typed}}}}});
    // ASSERT stops at the first case the server fails to accept, since the captions after it would
    // mean nothing.
    ASSERT_EQ(r.status, 200) << c.kept;
    EXPECT_EQ(b_.Caption("lblBusca"), "busca: " + c.kept);
    EXPECT_EQ(b_.Caption("edtBusca"), c.kept) << "the browser is told what was kept";
  }
}

TEST_F(ScreensTest, EntriesTravelWithTheNextEvent) {
  // Typed values are only held by the browser until Tap sends them along with the click.
  b_.Type("edtUsuario", "joão");
  b_.Type("edtSenha", "Segredo");
  b_.Tap("Entrar");
  // The user name arrives upper-cased, while the password entry keeps its case.
  EXPECT_EQ(b_.Message(), "Olá, JOÃO (Segredo)");
}

TEST_F(ScreensTest, APasswordIsKeptByTheServerButNeverSentBack) {
  b_.Type("edtUsuario", "joão");
  b_.Type("edtSenha", "Segredo");
  b_.Tap("Entrar");
  b_.DismissMessage();
  b_.Tap("Menu");  // the sign-in screen stays beneath
  // The whole state the page can fetch is searched for the password's text.
  const HttpResponse state = b_.Get("/m/state");
  EXPECT_EQ(state.body.find("Segredo"), std::string::npos);
  b_.Reload();
  // After a reload the password entry is empty but the user name entry is kept.
  EXPECT_EQ(b_.Caption("TestLogin.edtSenha"), "");
  EXPECT_EQ(b_.Caption("TestLogin.edtUsuario"), "JOÃO");
  b_.Tap("Fechar");
  b_.Tap("Entrar");
  // The server still holds the password, so signing in again greets with it.
  EXPECT_EQ(b_.Message(), "Olá, JOÃO (Segredo)");
}

TEST_F(ScreensTest, BoxesNobodyAnswersAreBoundedTheOldestGivingWay) {
  b_.Tap("Menu");
  const int menu = b_.ScreenId("TestMenu");
  // Sixty boxes from one handler: while a box is open no other tap runs.
  ASSERT_EQ(b_.SendEvent({{"form", menu}, {"control", "btSessenta"}, {"event", "click"}}).status,
            200);
  const json boxes = json::parse(b_.Get("/m/state").body)["boxes"];
  // Only kMaxOpen boxes are kept. With ids 1 to 60, the newest is 60 and the oldest kept is 61 −
  // kMaxOpen.
  ASSERT_EQ(boxes.size(), BoxQueue::kMaxOpen);
  EXPECT_EQ(boxes.back()["id"], 60);
  EXPECT_EQ(boxes.front()["id"], 60 - static_cast<int>(BoxQueue::kMaxOpen) + 1);
  // Box 1 gave way, so an answer to it is refused with this text.
  const json gone = json::parse(b_.SendEvent({{"box", 1}, {"result", 1}}).body);
  EXPECT_EQ(gone["refused"], "A caixa de mensagem não está aberta.");
}

TEST_F(ScreensTest, TabsCanBePickedInTheBrowser) {
  b_.Tap("Menu");
  b_.Tap("Modal");
  // Picking the tab in the browser makes its page's controls reachable. "Na dois" lies on that
  // page.
  b_.Tap("tabDois");
  b_.Tap("Na dois");
  EXPECT_EQ(b_.Message(), "página tabDois");
}

TEST_F(ScreensTest, EventsForClosedScreensOrUnreachableControlsRunNothing) {
  b_.Tap("Menu");
  const int menu = b_.ScreenId("TestMenu");
  const int login = b_.ScreenId("TestLogin");
  b_.Tap("Fechar");
  struct Case {
    json event;
    const char* why;
  } cases[] = {
      {{{"form", menu}, {"control", "btDuas"}, {"event", "click"}}, "closed screen"},
      {{{"form", 999}, {"control", "btDuas"}, {"event", "click"}}, "no such screen"},
      {{{"form", login}, {"control", "btOculto"}, {"event", "click"}}, "hidden control"},
      {{{"form", login}, {"control", "btDesligado"}, {"event", "click"}}, "disabled control"},
      {{{"form", login}, {"control", "btNaoHa"}, {"event", "click"}}, "missing control"},
      {{{"form", login}, {"control", "btMenu"}, {"event", "explode"}}, "unknown event"},
      {{{"form", "1"}, {"control", 7}, {"event", nullptr}}, "junk"},
  };
  for (const Case& c : cases) {
    const HttpResponse r = b_.SendEvent(c.event);
    // Refusals still answer 200, carrying a "refused" key instead of an error status. None of them
    // opens an error box.
    ASSERT_EQ(r.status, 200) << c.why;
    EXPECT_TRUE(json::parse(r.body).contains("refused")) << c.why;
    EXPECT_EQ(b_.Message(), "") << c.why;
  }
  // None of the refused events opened or closed a screen.
  EXPECT_EQ(b_.Screens(), std::vector<std::string>{"TestLogin"});
}

TEST_F(ScreensTest, ADoubleTapOnAControlThatTheFirstHidRunsOnce) {
  b_.Tap("Menu");
  b_.Tap("Modal");
  b_.Tap("Esconder");
  EXPECT_FALSE(b_.Visible("btAlvo"));
  // The hiding handler ran first, so the test browser, like a real page, will not send the second
  // tap.
  EXPECT_THROW(b_.Tap("btAlvo"), std::runtime_error);  // the browser drops such a tap
}

TEST_F(ScreensTest, SequenceNumbersMakeResentEventsHarmless) {
  b_.Tap("Menu");
  const int menu = b_.ScreenId("TestMenu");
  const json click = {
      {"form", menu}, {"control", "bt7"}, {"event", "click"}, {"values", json::array()}};
  json first = click;
  // Sent without a number, the click is answered with the number the server gave it, and that
  // number is copied into the resend.
  first["seq"] = json::parse(b_.SendEvent(click).body)["seq"];
  // bt7 appends "7" to the counter caption, so "Mostrada 1" becomes "Mostrada 17".
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 17");
  const HttpResponse again = b_.SendEvent(first);  // the same number: the stored answer
  EXPECT_EQ(again.status, 200);
  // The identical resend gets the stored answer, with the same number, and runs nothing.
  EXPECT_EQ(json::parse(again.body)["seq"], first["seq"]);
  json ahead = click;
  ahead["seq"] = first["seq"].get<int>() + 5;
  // A number five ahead of the one served is refused with 409.
  EXPECT_EQ(b_.SendEvent(ahead).status, 409);
  b_.Reload();
  // After the reload the caption is still "Mostrada 17": bt7 ran once in all.
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 17");
  EXPECT_EQ(b_.Control("bt7")["span"], 2);
}

// A second tab of the session sends with the number it last saw: its event is
// not the one served, whatever its number, so it runs nothing and gets no
// other event's answer; the page learns that it is stale, and whether that
// event already ran (its answer was lost while another tab went on).
TEST_F(ScreensTest, OnlyTheIdenticalResendGetsTheStoredAnswer) {
  b_.Tap("Menu");
  const int menu = b_.ScreenId("TestMenu");
  const json seven = {
      {"form", menu}, {"control", "bt7"}, {"event", "click"}, {"values", json::array()}};
  // Two taps append "77", giving "Mostrada 177". The second is sent under the number that follows
  // the first.
  const int first = json::parse(b_.SendEvent(seven).body)["seq"];
  json last = seven;
  last["seq"] = first + 1;
  const HttpResponse served = b_.SendEvent(last);
  ASSERT_EQ(b_.Caption("lblMostrada"), "Mostrada 177");

  const HttpResponse again = b_.SendEvent(last);
  EXPECT_EQ(again.status, 200);
  // Only a byte-for-byte identical resend of the last event gets its stored answer.
  EXPECT_EQ(again.body, served.body);

  json otherValues = last;
  otherValues["values"] = {{{"form", menu}, {"control", "edtNada"}, {"value", "x"}}};
  json earlier = seven;
  earlier["seq"] = first;
  json earlierOther = earlier;
  earlierOther["control"] = "btDeNovo";
  const struct {
    const char* why;
    json event;
    bool ran;
  } cases[] = {
      {"the last number, another control",
       {{"seq", first + 1}, {"form", menu}, {"control", "btDeNovo"}, {"event", "click"}},
       false},
      {"the last number, no control", {{"seq", first + 1}}, false},
      {"the last number, the same tap with other values", otherValues, false},
      {"an earlier event sent again", earlier, true},
      {"an earlier number, another control", earlierOther, false},
  };
  for (const auto& c : cases) {
    const HttpResponse r = b_.SendEvent(c.event);
    EXPECT_EQ(r.status, 409) << c.why;
    EXPECT_NE(r.body, served.body) << c.why;
    const json answer = json::parse(r.body, nullptr, false);
    EXPECT_EQ(answer.value("stale", false), true) << c.why << ": " << r.body;
    EXPECT_EQ(answer.value("ran", false), c.ran) << c.why << ": " << r.body;
  }
  b_.Reload();
  // None of the refused cases appended a 7.
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 177");  // nothing ran
}

// A tap whose answer was lost, sent again after another tab of the session
// sent many events, is still known to have run: the page takes the session's
// state and never sends it again.
TEST_F(ScreensTest, ATapWhoseAnswerWasLostIsKnownToHaveRunHoweverManyEventsCameBetween) {
  b_.Tap("Menu");
  const int menu = b_.ScreenId("TestMenu");
  const auto tap = [&](const char* tab) {
    // The "tab" field names the browser tab that sent the event. The server uses it to recognise a
    // resend from that tab alone.
    return json{{"form", menu},
                {"control", "bt7"},
                {"event", "click"},
                {"values", json::array()},
                {"tab", tab}};
  };
  json lost = tap("um");
  lost["seq"] = json::parse(b_.SendEvent(lost).body)["seq"];
  // Twenty events from tab "dois" come between the lost tap and its resend.
  for (int event = 0; event < 20; ++event) ASSERT_EQ(b_.SendEvent(tap("dois")).status, 200);
  const std::string shown = b_.Caption("lblMostrada");

  const HttpResponse again = b_.SendEvent(lost);
  EXPECT_EQ(again.status, 409);
  // However many events came between, the lost tap is still known to have run.
  EXPECT_EQ(json::parse(again.body).value("ran", false), true) << again.body;
  json otherTab = lost;
  otherTab["tab"] = "tres";
  // The same body from another tab is not recognised as having run.
  EXPECT_EQ(json::parse(b_.SendEvent(otherTab).body).value("ran", false), false)
      << "only the tab that sent it";
  b_.Reload();
  EXPECT_EQ(b_.Caption("lblMostrada"), shown) << "nothing ran";
}

// A session at the sign-in keeps what it must recognise of its last events
// (a digest each), not their bodies: a stranger's large events cost it little.
TEST(SessionMemory, ASessionThatNeverSignedInKeepsNoEventBodies) {
  WebApplication app(TestSettings(), TestRegistrations());
  const auto heap = [] {
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    // Bytes in use are counted after malloc_trim, as small blocks plus mmapped ones.
    return static_cast<double>(m.uordblks + m.hblkhd);
  };
  constexpr int kSessions = 20;
  std::vector<std::unique_ptr<TestBrowser>> browsers;
  const double before = heap();
  for (int i = 0; i < kSessions; ++i) {
    TestBrowser& b = *browsers.emplace_back(std::make_unique<TestBrowser>(app));
    const int login = b.ScreenId(b.TopScreen());
    for (int event = 0; event < 8; ++event) {
      const json large = {{"form", login},
                          {"control", "nenhum"},
                          {"event", "click"},
                          {"args", {{"texto", std::string(60000, 'a' + event)}}}};
      ASSERT_EQ(b.SendEvent(large).status, 200);
    }
  }
  EXPECT_LT((heap() - before) / kSessions, 100 * 1024.0);
}

TEST_F(ScreensTest, BadEventBodiesGetClearAnswers) {
  // The bodies are empty, truncated, an array, a string seq and a fractional seq. Each must get
  // 400 while the session id is valid.
  for (const char* body : {"", "{", "[]", R"({"seq":"x"})", R"({"seq":1.5})"}) {
    HttpRequest r;
    r.method = "POST";
    r.target = "/m/event";
    r.headers = {{"Cookie", std::string(kSessionCookie) + "=" + b_.SessionId()},
                 {kSessionHeader, b_.SessionId()}};
    r.body = body;
    EXPECT_EQ(app_.Handle(r).status, 400) << body;
  }
}

TEST_F(ScreensTest, EventsNeedTheSessionIdInTheirHeaderToo) {
  HttpRequest r;
  r.method = "POST";
  r.target = "/m/event";
  r.headers = {{"Cookie", std::string(kSessionCookie) + "=" + b_.SessionId()}};
  r.body = R"({"seq":1,"form":1,"control":"btMenu","event":"click"})";
  // The cookie alone is not enough: without the header the session is treated as gone.
  EXPECT_EQ(app_.Handle(r).status, 410);
  r.headers.emplace_back(kSessionHeader, "0123456789abcdef0123456789abcdef");
  // A header naming another id is refused the same way, and the tap never ran.
  EXPECT_EQ(app_.Handle(r).status, 410);
  EXPECT_EQ(b_.Screens(), std::vector<std::string>{"TestLogin"});
}

TEST_F(ScreensTest, WhileABoxIsOpenOnlyItsAnswerRuns) {
  b_.Tap("Menu");
  const int menu = b_.ScreenId("TestMenu");
  const json tap7 = {{"form", menu}, {"control", "bt7"}, {"event", "click"}};
  const json close = {{"form", menu}, {"control", ""}, {"event", "close"}};
  const struct {
    const char* opener;
    json queued;  // sent before the browser saw the box
  } cases[] = {{"Duas", tap7}, {"Perguntar", tap7}, {"Duas", close}, {"Perguntar", close}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.opener) + " " + c.queued.dump());
    const std::string shown = b_.Caption("lblMostrada");
    b_.Tap(c.opener);
    // Tap and close are both refused without adding an error box on top of the open one.
    const size_t boxes = b_.Messages().size();
    const HttpResponse r = b_.SendEvent(c.queued);
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(json::parse(r.body).contains("refused"));
    EXPECT_EQ(b_.Caption("lblMostrada"), shown);
    EXPECT_EQ(b_.TopScreen(), "TestMenu");
    EXPECT_EQ(b_.Messages().size(), boxes);  // no error box on top of it
    // A question needs its answer. Plain messages are dismissed until none is left.
    if (c.opener == std::string("Perguntar"))
      b_.Answer(true);
    else
      while (!b_.Message().empty()) b_.DismissMessage();
  }
  b_.SendEvent(tap7);  // with no box open, taps run again
  // "Mostrada 17" shows that none of the four queued events ran, and the fifth tap did.
  EXPECT_EQ(b_.Caption("lblMostrada"), "Mostrada 17");
}

TEST_F(ScreensTest, TextTypedBeforeABoxShowedTravelsWithItsAnswer) {
  b_.Tap("Menu");
  b_.Tap("Modal");
  const int dialog = b_.ScreenId("TestDialog");
  const json shown =
      json::parse(b_.SendEvent({{"form", dialog}, {"control", "btAlvo"}, {"event", "click"}}).body);
  // The tap on btAlvo opens one box, and its id is used in the answer below.
  ASSERT_EQ(shown["boxes"].size(), 1u);
  const json typed = {{"form", dialog}, {"control", "edtBusca"}, {"value", "sopa"}};
  const HttpResponse r =
      b_.SendEvent({{"box", shown["boxes"][0]["id"]}, {"result", 1}, {"values", {typed}}});
  ASSERT_EQ(r.status, 200);
  EXPECT_FALSE(json::parse(r.body).contains("refused"));
  TSessionLock lock(*app_.Sessions().Find(b_.SessionId()));
  // The value is stored upper-cased, as typed entries are.
  EXPECT_EQ(SessionForm<TTestDialog>().edtBusca->Text(), "SOPA");
  EXPECT_TRUE(UniSession().Boxes().Open().empty());
}

// The answer to "Entrar" carries the new id; when it is lost, the browser
// sends the same event again under the old one.
TEST(SignInReplay, TheOldIdServesTheIdenticalResendOfThatEventOnlyAndBriefly) {
  enum Then { kNothing, kAnotherEvent };
  // kBare sends only {"seq": n}. kOtherTap keeps the body but taps btMenu.
  enum Body { kSignIn, kBare, kOtherTap };  // the sign-in's own body, {"seq": n}, another tap's
  enum From { kSameAddress, kOtherAddress };
  const struct {
    const char* why;
    int replayMs;
    Then then;
    Body body;
    // The sign-in event's own number is 3, and each case's resent number is 3 plus this offset.
    int seqOffset;  // the resent event's number against the sign-in's
    From from;
    const char* path;
    int status;
  } cases[] = {
      {"the resend of the sign-in", 60000, kNothing, kSignIn, 0, kSameAddress, "/m/event", 200},
      {"the resend from another address", 60000, kNothing, kSignIn, 0, kOtherAddress, "/m/event",
       200},
      {"the sign-in's number alone", 60000, kNothing, kBare, 0, kSameAddress, "/m/event", 410},
      {"the sign-in's number alone, from another address", 60000, kNothing, kBare, 0, kOtherAddress,
       "/m/event", 410},
      {"another tap with the sign-in's number", 60000, kNothing, kOtherTap, 0, kOtherAddress,
       "/m/event", 410},
      {"another event", 60000, kNothing, kSignIn, 1, kSameAddress, "/m/event", 410},
      {"an earlier event", 60000, kNothing, kSignIn, -1, kSameAddress, "/m/event", 410},
      {"the page's state", 60000, kNothing, kSignIn, 0, kSameAddress, "/m/state", 410},
      {"after the new id served more", 60000, kAnotherEvent, kSignIn, 0, kSameAddress, "/m/event",
       410},
      {"after the replay period", 0, kNothing, kSignIn, 0, kSameAddress, "/m/event", 410},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    WebSettings settings = TestSettings();
    // A replay period of 0 puts the old id's window already over when the resend comes.
    settings.renewedIdReplayMs = c.replayMs;
    WebApplication app(settings, TestRegistrations());
    TestBrowser b(app);
    b.Tap("Menu");
    // The menu is opened and closed before sign-in, so only the sign-in screen is left. The form
    // stack then tells whether btMenu ran.
    b.Tap("Fechar");
    const std::string oldId = b.SessionId();
    const json entrar = {{"seq", 3},
                         {"form", b.ScreenId("TestLogin")},
                         {"control", "btEntrar"},
                         {"event", "click"},
                         {"values", json::array()}};
    const HttpResponse first = b.SendEvent(entrar);
    ASSERT_EQ(first.status, 200);
    const std::string newId = b.SessionId();
    ASSERT_NE(newId, oldId);
    // In the kAnotherEvent case the new id serves more events, dismissing the greeting and opening
    // the menu.
    if (c.then == kAnotherEvent) {
      b.DismissMessage();
      b.Tap("Menu");
    }

    HttpRequest resend;
    resend.method = c.path == std::string("/m/event") ? "POST" : "GET";
    resend.target = c.path;
    resend.headers = {{"Cookie", std::string(kSessionCookie) + "=" + oldId},
                      {kSessionHeader, oldId}};
    // This second address is used only for the cases that resend from another address.
    resend.peer = c.from == kSameAddress ? b.ClientAddress() : "192.168.77.5";
    json body = entrar;
    // The bare body keeps only the number.
    if (c.body == kBare) body = json::object();
    if (c.body == kOtherTap) body["control"] = "btMenu";
    body["seq"] = 3 + c.seqOffset;
    resend.body = body.dump();
    const HttpResponse r = app.Handle(resend);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 200) {
      // The stored body is returned byte for byte, carrying the new id in "sid" and in the cookie.
      EXPECT_EQ(r.body, first.body);  // the stored answer: nothing ran twice
      EXPECT_EQ(json::parse(r.body)["sid"], newId);
      EXPECT_NE(r.Header("Set-Cookie").find(newId), std::string_view::npos);
    } else {
      // A refusal leaks the new id neither in the body nor in a cookie.
      EXPECT_EQ(r.body.find(newId), std::string::npos);
      EXPECT_EQ(r.Header("Set-Cookie").find(newId), std::string_view::npos);
    }
    auto session = app.Sessions().Find(newId);
    ASSERT_NE(session, nullptr);  // the signed-in session goes on under its new id
    // The old id never finds a session again, even while it still serves the replay.
    EXPECT_EQ(app.Sessions().Find(oldId), nullptr);
    TSessionLock lock(*session);
    // The greeting box stays open unless the extra events dismissed it.
    EXPECT_EQ(session->Boxes().Open().size(), c.then == kAnotherEvent ? 0u : 1u);
    // the other tap ran nothing
    EXPECT_EQ(session->Forms().Stack().size(), c.then == kAnotherEvent ? 2u : 1u);
  }
}

TEST_F(ScreensTest, SignInRenewsTheSessionIdAndTheOldOneIsWorthNothing) {
  const std::string before = b_.SessionId();
  b_.Tap("Entrar");
  EXPECT_NE(b_.SessionId(), before);
  // Signing in leaves no session under the id that was used before it.
  EXPECT_EQ(app_.Sessions().Find(before), nullptr);
  EXPECT_NE(app_.Sessions().Find(b_.SessionId()), nullptr);
  b_.DismissMessage();
  b_.Tap("Menu");
  EXPECT_EQ(b_.TopScreen(), "TestMenu");
}

}  // namespace

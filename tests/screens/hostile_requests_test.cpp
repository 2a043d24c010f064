// A bounded fuzz of the running server over real HTTP: malformed and
// mistyped events, unknown screens and controls, wild sequence numbers, path
// tricks, oversized and short bodies, junk request lines. A waiter's session
// sits on the review of an order meanwhile. Every request must be answered
// without a server error (503 busy aside), and no order row may change.
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/web/http/http_server.h"
#include "tests/screens/pedido_test.h"
#include "tests/web/http_client.h"

namespace {

using nlohmann::json;

// Adds to the order fixture a text snapshot of the order tables, so the test can compare them
// before and after the flood of requests.
class HostileRequestsTest : public PedidoTest {
 protected:
  // Every row and column of the order tables, as text.
  std::string OrderRows() {
    // Each row becomes one line: the table's name, then every column as text after a "|", so a
    // change in any column of any row changes the string.
    std::string rows;
    for (const char* table : {"cabespera", "mercespera", "mercesperaweb", "mercesperawebtemp"}) {
      TFDQuery q(db.Connection(), "rows");
      // Ordering by the first two columns makes the snapshot the same for the same content,
      // whatever order the database returns rows in.
      q.SQL(std::string("select * from ") + table + " order by 1, 2");
      q.Open();
      for (; !q.Eof(); q.Next()) {
        rows += table;
        for (int i = 0; i < q.FieldCount(); ++i) rows += "|" + q.Fields(i).AsString();
        rows += "\n";
      }
    }
    return rows;
  }
};

// Picks one of a few values, some of them of the wrong kind.
template <class Random>
json OneOf(Random& random, const std::vector<json>& values) {
  // Picks each entry with equal chance, using one draw from the generator passed in, so the shared
  // generator's sequence decides every pick.
  return values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random)];
}

TEST_F(HostileRequestsTest, TheServerAnswersEverythingAndChangesNoOrder) {
  TestBrowser& waiter = NoMenuDaMesa("5");
  NaoEnviado("5", {1, "101", "X-BURGUER"});
  NaoEnviado("5", {2, "801", "ADIC BACON"});
  NaoEnviado("5", {3, "201", "BATATA FRITA"});
  waiter.Tap("Finalizar Pedido");
  ASSERT_EQ(waiter.TopScreen(), "frmFecharPedido");
  // Taken after "Finalizar Pedido", so the rows the review itself writes are part of the baseline
  // and only changes made by the hostile requests show.
  const std::string before = OrderRows();

  WebApplication& app = waiter.Application();
  WebSettings settings = app.Settings();
  // Port 0 lets the system pick a free port; the client reads the chosen one from server.Port().
  settings.port = 0;
  settings.requestDeadlineMs = 200;  // for the bodies that never come
  // Requests are handed to the same application the waiter's browser drives, so every hostile
  // request reaches the server that holds the waiter's live session.
  HttpServer server(settings, [&app](const HttpRequest& r) { return app.Handle(r); });

  const std::string sid = waiter.SessionId();
  const std::vector<std::pair<std::string, std::string>> session = {
      {"Cookie", std::string(kSessionCookie) + "=" + sid},
      {kSessionHeader, sid},
      {"Content-Type", "application/json"}};
  // The current sequence number and the ids of the open forms let the events below look nearly
  // valid, so they get past the first checks and reach deeper handling.
  const json state = json::parse(waiter.Get("/m/state").body);
  int seq = state["seq"].get<int>();
  std::vector<int> forms;
  for (const json& form : state["forms"]) forms.push_back(form["id"]);

  // A fixed seed makes the 3000 requests the same on every run, so a failure repeats.
  std::mt19937 random(13);
  const std::vector<json> wildNumbers = {
      0,   -1,      2147483647, -2147483648,   4294967297, 1e300,
      "1", nullptr, 1.5,        json::array(), true,       9223372036854775807};
  const std::vector<json> names = {
      "", "nada",  std::string(5000, 'x'), "../UnimDBGrid1", "UnimDBGrid1",
      42, nullptr, json::object()};
  const std::vector<json> kinds = {"drag", "CLICK", "", 7, nullptr, "dblclick", json::array()};
  const std::vector<json> junk = {
      json::array(), "x", json::object(), {{"row", -1}}, {{"row", 1e10}}, {{"row", "2"}},
      nullptr,       12};
  const std::vector<std::string> bodies = {"",
                                           "{",
                                           "[]",
                                           "null",
                                           "\"seq\"",
                                           "{\"seq\":",
                                           std::string(3000, '['),
                                           "{\"seq\":1,\"form\":",
                                           "\xff\xfe{}",
                                           "{\"seq\":1e999}",
                                           "{\"seq\":-0}"};
  const std::vector<std::string> paths = {"/files/../CMakeLists.txt",
                                          "/m/files/%2e%2e/%2e%2e/README.md",
                                          "/files/..%2f..%2fetc/passwd.txt",
                                          "//etc/passwd.txt",
                                          "/files/%00.gif",
                                          "/m/pic/../../CMakeLists.txt",
                                          "/m/pic/" + std::string(300, 'a'),
                                          "/files/screens/../../tramonda.js",
                                          "/m/state?x=" + std::string(2000, 'y'),
                                          "/m/tramonda.js/..",
                                          "/" + std::string(8000, '/') + "x.txt",
                                          "/files/screens/logo.png%20"};
  const std::vector<std::string> lines = {
      "GET /\x01\x02 HTTP/1.1\r\n\r\n",
      "GET http://elsewhere/ HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET / HTTP/9.9\r\n\r\n",
      "GET / HTTP/1.1\r\nno colon here\r\n\r\n",
      "GET / HTTP/1.1\r\nX: " + std::string(20000, 'h') + "\r\n\r\n",
      "POST /m/event HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
      "BREW /m HTTP/1.1\r\n\r\n"};

  HttpClient client(server.Port());
  std::vector<std::string> faults;
  int lies = 0;
  const int requests = 3000;
  for (int i = 0; i < requests; ++i) {  // a confirmation reached by a stranger would show too
    ClientResponse r;
    std::string what;
    // Ten outcomes: cases 1 to 3 together take three in ten draws, and the default branch is
    // outcome 9.
    switch (std::uniform_int_distribution<int>(0, 9)(random)) {
      case 0: {  // malformed JSON
        what = "body";
        r = client.Send("POST", "/m/event", session, bodies[random() % bodies.size()]);
        break;
      }
      case 1:
      case 2:
      case 3: {  // an event of the wrong shape, mostly with the right number
        json e;
        // Three draws in four give seq + 1, one past the last answer's number, so the event is
        // taken as the next one instead of being dropped as out of order.
        e["seq"] = random() % 4 ? json(seq + 1) : OneOf(random, wildNumbers);
        e["form"] =
            random() % 2 ? json(forms[random() % forms.size()]) : OneOf(random, wildNumbers);
        e["control"] = OneOf(random, names);
        e["event"] = OneOf(random, kinds);
        if (random() % 2) e["args"] = OneOf(random, junk);
        if (random() % 2)
          e["values"] = random() % 2 ? OneOf(random, junk)
                                     : json::array({{{"form", e["form"]},
                                                     {"control", OneOf(random, names)},
                                                     {"value", OneOf(random, wildNumbers)}}});
        // Cut to 200 characters because the names include one of 5000 characters and this text
        // only labels a fault.
        what = e.dump().substr(0, 200);
        r = client.Send("POST", "/m/event", session, e.dump());
        break;
      }
      case 4: {  // a box that is not open, or an answer of the wrong kind
        const json e = {{"seq", random() % 3 ? json(seq + 1) : OneOf(random, wildNumbers)},
                        {"box", OneOf(random, wildNumbers)},
                        {"result", OneOf(random, wildNumbers)}};
        what = e.dump();
        r = client.Send("POST", "/m/event", session, e.dump());
        break;
      }
      case 5: {  // another's cookie, no header, the header alone
        // Four ways of holding the waiter's session wrongly: a foreign id in both places, the
        // cookie alone, the header alone, and the cookie with a header that does not match.
        const std::vector<std::vector<std::pair<std::string, std::string>>> strangers = {
            {{"Cookie", std::string(kSessionCookie) + "=" + std::string(32, 'a')},
             {kSessionHeader, std::string(32, 'a')}},
            {{"Cookie", std::string(kSessionCookie) + "=" + sid}},
            {{kSessionHeader, sid}},
            {{"Cookie", std::string(kSessionCookie) + "=" + sid}, {kSessionHeader, sid + "0"}}};
        what = "stranger";
        // Each stranger clicks "btConfirmarPedido" on the last open form; if any were served, the
        // order rows would change and the comparison at the end would fail.
        r = client.Send("POST", "/m/event", strangers[random() % strangers.size()],
                        json{{"seq", seq + 1},
                             {"form", forms.back()},
                             {"control", "btConfirmarPedido"},
                             {"event", "click"}}
                            .dump());
        break;
      }
      case 6:
        what = paths[random() % paths.size()];
        r = client.Get(what, session);
        break;
      case 7:
        what = "oversized";
        // Always over the limit: from maxBodyBytes + 1 up to maxBodyBytes + 1000 bytes.
        r = client.Send("POST", "/m/event", session,
                        std::string(settings.maxBodyBytes + 1 + random() % 1000, '{'));
        break;
      case 8: {
        const std::string& line = lines[random() % lines.size()];
        what = line.substr(0, 60);
        r = client.Raw(line);
        break;
      }
      default:
        // Only five of these, since each holds the connection until the 200 ms deadline; later
        // draws of this branch fetch the state instead.
        if (lies < 5) {  // a body that never comes: cut at the deadline
          ++lies;
          what = "short body";
          r = client.Raw("POST /m/event HTTP/1.1\r\nContent-Length: 100\r\n\r\n{}");
        } else {
          what = "state";
          r = client.Get(random() % 2 ? "/m/state" : "/m", session);
        }
    }
    // Parsing without exceptions: only an object answer with a "seq" moves the counter, which
    // keeps the later events on the server's current number.
    if (r.status == 200 && r.body.starts_with("{\"")) {
      const json answer = json::parse(r.body, nullptr, false);
      if (answer.is_object() && answer.contains("seq")) seq = answer["seq"].get<int>();
    }
    // A status of 0, meaning no status was read, counts as a fault like any 5xx except 503 busy;
    // only the first ten are kept to bound the message.
    if (r.status == 0 || (r.status >= 500 && r.status != 503))
      if (faults.size() < 10) faults.push_back(std::to_string(r.status) + " for " + what);
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_EQ(OrderRows(), before);

  // Reloading reads the session again from the server, showing the review screen and its three
  // rows survived the requests.
  waiter.Reload();  // the waiter's session is as it was
  EXPECT_EQ(waiter.TopScreen(), "frmFecharPedido");
  EXPECT_EQ(waiter.GridRows("UnimDBGrid1").size(), 3u);
}

}  // namespace

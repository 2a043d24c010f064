// The log: nothing a client sends reaches it unprintable, and refusals of one
// kind from one address are summed to about one line a second.
#include "platform/web/http/request_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using std::chrono::milliseconds;

TEST(LogText, EveryCharacterThatIsNotPrintableIsEscaped) {
  struct Case {
    const char* text;
    const char* logged;
  } cases[] = {
      {"/m/files/logo.png", "/m/files/logo.png"},
      {"/a\x01" "b\x1b[31m", "/a\\x01b\\x1B[31m"},       // C0, a terminal's escape
      {"/a\r\nGET /forged", "/a\\x0D\\x0AGET /forged"},  // no forged line
      {"/a\x7f", "/a\\x7F"},                             // DEL
      {"/a\x85\x9b" "b", "/a\\x85\\x9Bb"},               // C1 as bytes: no UTF-8
      {"/a\xc2\x85\xc2\x9b" "b", "/a\\u0085\\u009Bb"},   // C1 as U+0085, U+009B
      {"/txt.\xe2\x80\xae" "gpj", "/txt.\\u202Egpj"},    // right-to-left override
      {"/\xe2\x81\xa6x\xe2\x81\xa9", "/\\u2066x\\u2069"},  // isolates
      {"/\xe2\x80\x8bx\xef\xbb\xbf", "/\\u200Bx\\uFEFF"},  // zero width, BOM
      {"/\xe2\x80\xa8", "/\\u2028"},                     // line separator
      {"/a\\x41", "/a\\\\x41"},                          // a backslash cannot forge an escape
      {"/a\xff\xc0\xaf\xed\xa0\x80", "/a\\xFF\\xC0\\xAF\\xED\\xA0\\x80"},  // no UTF-8
      {"/a\xe2\x80", "/a\\xE2\\x80"},                    // cut short
      {"/a\xf0\x9f\x8d\x94" "caf\xc3\xa9", "/a\xf0\x9f\x8d\x94" "caf\xc3\xa9"},  // printable stays
  };
  for (const Case& c : cases) EXPECT_EQ(LogText(c.text), c.logged) << c.text;
  EXPECT_EQ(LogText(std::string("a\0b", 3)), "a\\x00b");
}

// The file's text so far.
std::string Written(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

TEST(RefusalLog, RefusalsOfOneKindFromOneAddressAreSummedEachSecond) {
  std::FILE* file = std::tmpfile();
  ASSERT_TRUE(file);
  {
    RefusalLog log(file);
    const auto t0 = RefusalLog::Clock::now();
    for (int i = 0; i < 1000; ++i) log.Refused("192.0.2.7", 503, "connections full", t0);
    log.Refused("192.0.2.8", 503, "connections full", t0);
    log.Refused("192.0.2.7", 400, "malformed request", t0);
    log.Flush(t0 + milliseconds(500));  // the second is not over: nothing more
    EXPECT_EQ(Written(file),
              "192.0.2.7 refused 503 connections full\n"
              "192.0.2.8 refused 503 connections full\n"
              "192.0.2.7 refused 400 malformed request\n");
    std::fseek(file, 0, SEEK_END);
    log.Flush(t0 + milliseconds(1000));
    for (int i = 0; i < 5; ++i) log.Refused("192.0.2.7", 503, "connections full", t0 + milliseconds(1200));
    log.Flush(t0 + milliseconds(2000));
    log.Flush(t0 + milliseconds(3000));  // a quiet second: the next is written at once
    log.Refused("192.0.2.7", 503, "connections full", t0 + milliseconds(3100));
  }
  EXPECT_EQ(Written(file),
            "192.0.2.7 refused 503 connections full\n"
            "192.0.2.8 refused 503 connections full\n"
            "192.0.2.7 refused 400 malformed request\n"
            "192.0.2.7 refused 503 connections full x999\n"
            "192.0.2.7 refused 503 connections full x5\n"
            "192.0.2.7 refused 503 connections full\n");
  std::fclose(file);
}

}  // namespace

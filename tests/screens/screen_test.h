#pragma once
// The fixture of the screen tests: a fresh demo database, a working folder
// whose "../QuiravoWeb.ini" names it (embedded attachment), the process
// working there while the test runs, and an application of the registered
// screens whose sessions end before the database goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/web/app/registry.h"
#include "platform/web/app/web_application.h"
#include "platform/web/sessions/session.h"
#include "platform/web/sessions/session_lock.h"
#include "session/MainModule.h"
#include "tests/support/browser/test_browser.h"
#include "tests/support/database/test_database.h"

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("tramonda-screens-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(root_ / "run");
    WriteSettings("[Web]\r\nDatabase=" + db.Path() + "\r\nServidor=\r\nPorta=3050\r\nProtocolo=Local\r\n");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ / "run");
  }
  ~ScreenTest() override {
    browsers_.clear();
    app_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }

  // The settings file that sessions started from now on read.
  void WriteSettings(const std::string& text) {
    std::ofstream(root_ / "QuiravoWeb.ini", std::ios::binary) << text;
  }
  void RemoveSettings() { std::filesystem::remove(root_ / "QuiravoWeb.ini"); }
  // The folder the server works in (where "lixo.txt" goes).
  std::filesystem::path WorkingFolder() const { return root_ / "run"; }

  // A new browser: a new session on the sign-in screen.
  TestBrowser& NewBrowser() {
    if (!app_) app_ = std::make_unique<WebApplication>(Settings(), RegisteredClasses());
    browsers_.push_back(std::make_unique<TestBrowser>(*app_));
    return *browsers_.back();
  }

  static void SignIn(TestBrowser& b, const std::string& waiter = "001",
                     const std::string& store = "001", const std::string& password = "123") {
    b.Type("edtUsuario", waiter);
    b.Type("edtLoja", store);
    b.Type("edtSenha", password);
    b.Tap("Entrar");
  }
  // A browser signed in as the demo waiter ANA of store 001, on the main menu.
  TestBrowser& SignedIn() {
    TestBrowser& b = NewBrowser();
    SignIn(b);
    return b;
  }

  // Runs f with the browser's session bound to this thread, as a handler would.
  template <class F>
  static void WithModule(TestBrowser& b, F f) {
    std::shared_ptr<TUniSession> session = b.Application().Sessions().Find(b.SessionId());
    ASSERT_TRUE(session) << "the browser's session is gone";
    TSessionLock lock(*session);
    f(UniMainModule());
  }

  TestDatabase db{TestDatabase::kDemo};

 private:
  static WebSettings Settings() {
    WebSettings settings;
    settings.resources = DefaultResourcesFolder();
    settings.logRequests = false;
    settings.OverrideFromEnvironment();
    return settings;
  }

  std::filesystem::path root_;
  std::filesystem::path previous_;
  std::unique_ptr<WebApplication> app_;
  std::vector<std::unique_ptr<TestBrowser>> browsers_;
};

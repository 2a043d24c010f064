#pragma once
// The classes the program's units register when they are initialised, before
// main runs: the server module, the session data module, the sign-in screen
// (a class derived from TUnimLoginForm) and the main screen (any other).
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/web/sessions/main_module.h"
#include "platform/web/toolkit/form.h"

class TUniGUIServerModule;

struct TRegistrations {
  std::function<std::unique_ptr<TUniGUIServerModule>()> serverModule;
  std::function<std::unique_ptr<TUniGUIMainModule>(TUniSession&)> mainModule;
  std::function<TUnimForm&()> loginForm;  // the session's instance, made on first use
  std::function<TUnimForm&()> mainForm;
};

// What has been registered so far in this process.
TRegistrations& RegisteredClasses();

template <class T>
void RegisterServerModuleClass() {
  RegisteredClasses().serverModule = [] { return std::make_unique<T>(); };
}

// T is made from the session (T(TUniSession&)) or from nothing (T()).
template <class T>
void RegisterMainModuleClass() {
  RegisteredClasses().mainModule = [](TUniSession& session) -> std::unique_ptr<TUniGUIMainModule> {
    if constexpr (std::is_constructible_v<T, TUniSession&>)
      return std::make_unique<T>(session);
    else
      return std::make_unique<T>();
  };
}

template <class T>
void RegisterAppFormClass() {
  auto make = []() -> TUnimForm& { return SessionForm<T>(); };
  if constexpr (std::is_base_of_v<TUnimLoginForm, T>)
    RegisteredClasses().loginForm = make;
  else
    RegisteredClasses().mainForm = make;
}

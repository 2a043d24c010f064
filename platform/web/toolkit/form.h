#pragma once
// A screen of the mobile kind. Each screen class exists at most once per
// session: SessionForm<T>() gives the current session's instance, creating it
// on first use; Close() discards it, so the next use starts afresh. Show,
// ShowModal and Close return at once; the browser learns of them with the
// answer to the request. Session lock held for everything here.
// A screen's header needs only this one: it brings every control.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/web/sessions/session.h"
#include "platform/web/sessions/session_lock.h"
#include "platform/web/toolkit/control.h"

class TUnimForm : public TUnimContainer {
 public:
  explicit TUnimForm(TUniSession& session);
  ~TUnimForm() override;

  TUniSession& Session() const { return session_; }
  TUnimForm& Form() override { return *this; }
  int Id() const { return id_; }                               // unique within the session
  const std::string& ClassName() const { return className_; }  // "TfrmAbrirMesa"
  const std::string& Name() const { return name_; }            // "frmAbrirMesa"

  const std::string& Caption() const { return caption_; }
  void Caption(std::string caption);
  // The title bar (caption and close button); a screen may have none.
  bool TitleVisible() const { return titleVisible_; }
  void TitleVisible(bool visible);
  // The title bar's close button: a tap closes the screen and runs none of its handlers.
  struct TCloseButton {
    bool Visible = true;
    bool ShowIcon = true;  // without: a plain tap area
  } CloseButton;           // set before the first showing

  // Runs at every showing, also when shown again while open.
  std::function<void()> OnShow;
  // On top of the session's screens (brought there when open), then OnShow.
  void Show();
  // As Show for a screen not on top (not shown, or open beneath another);
  // nothing for the top one.
  void ShowModal();
  // Off the screens and discarded.
  void Close();
  bool Shown() const;
  bool Modal() const { return modal_; }

  // The component of that name (letter case ignored), or nullptr.
  TUnimControl* FindComponent(std::string_view name) const;
  const std::vector<std::unique_ptr<TUnimControl>>& Components() const { return components_; }

  // For the web layer.
  void Render(nlohmann::json& out);  // the screen's own properties, not its controls
  bool NeedsRender() const { return changed_; }
  void Rendered() { changed_ = false; }

 private:
  friend class TUnimControl;
  friend class FormStack;
  friend TUnimForm& AdoptForm(std::type_index, std::unique_ptr<TUnimForm>, std::string);
  void Own(TUnimControl* control) { components_.emplace_back(control); }
  void Raise(bool modal);

  TUniSession& session_;
  int id_ = 0;
  std::string className_;
  std::string name_;
  std::string caption_;
  bool titleVisible_ = true;
  bool modal_ = false;
  bool changed_ = true;
  std::vector<std::unique_ptr<TUnimControl>> components_;
};

// The sign-in kind of screen: the registered one is the first screen of every
// session. It has no close button: nothing would be left beneath it.
class TUnimLoginForm : public TUnimForm {
 public:
  explicit TUnimLoginForm(TUniSession& session) : TUnimForm(session) {
    CloseButton.Visible = false;
  }
};

// The readable name of a C++ type ("TfrmAbrirMesa").
std::string TypeName(const std::type_info& type);
// Files a new screen as the session's instance of its class, named after it.
TUnimForm& AdoptForm(std::type_index type, std::unique_ptr<TUnimForm> form, std::string className);

// The current session's instance of a screen class, created on first use.
template <class T>
T& SessionForm() {
  TUniSession& session = UniSession();
  if (TUnimForm* form = session.Forms().Find(typeid(T))) return static_cast<T&>(*form);
  return static_cast<T&>(AdoptForm(typeid(T), std::make_unique<T>(session), TypeName(typeid(T))));
}

#include "platform/web/toolkit/buttons.h"
#include "platform/web/toolkit/db_edit.h"
#include "platform/web/toolkit/db_grid.h"
#include "platform/web/toolkit/dialogs.h"
#include "platform/web/toolkit/edit.h"
#include "platform/web/toolkit/image.h"
#include "platform/web/toolkit/label.h"
#include "platform/web/toolkit/panel.h"
#include "platform/web/toolkit/tab_panel.h"

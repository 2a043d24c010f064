/*
 * Queues message, question and error boxes on the current session, each tagged with the screen
 * that was active when it was raised.
 */
#include "platform/web/toolkit/dialogs.h"

#include "platform/web/sessions/session.h"
#include "platform/web/sessions/session_lock.h"

namespace {
void Add(TMessageBox::Kind kind, std::string text, std::vector<TMsgDlgBtn> buttons = {},
         std::function<void(int)> callback = {}) {
  TMessageBox box;
  box.kind = kind;
  box.text = std::move(text);
  box.buttons = std::move(buttons);
  box.callback = std::move(callback);
  TUniSession& session = UniSession();
  // Records which screen the box belongs to.
  box.ownerForm = session.ActiveForm();
  session.Boxes().Add(std::move(box));
}
}  // namespace

void ShowMessage(std::string text) { Add(TMessageBox::Kind::Message, std::move(text)); }

void MessageDlg(std::string text, TMsgDlgType, std::initializer_list<TMsgDlgBtn> buttons,
                std::function<void(int)> callback) {
  // The type argument is ignored: only the text, buttons and callback reach the box.
  Add(TMessageBox::Kind::Question, std::move(text), buttons, std::move(callback));
}

void ShowError(std::string text) { Add(TMessageBox::Kind::Error, std::move(text)); }

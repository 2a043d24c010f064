#pragma once
// Message and question boxes of the current session. Both return at once:
// the box appears with the answer to the request, over every screen; a
// question's answer reaches its callback in a later request (not at all when
// the screen that asked has been closed by then).
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/web/sessions/box_queue.h"

// A box with the text (CR LF breaks lines) and an OK button.
void ShowMessage(std::string text);
// A question with those buttons; the callback gets the result of the one tapped (mrYes, mrNo, ...).
void MessageDlg(std::string text, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
                std::function<void(int result)> callback);
// The error display: a box with a failure's message.
void ShowError(std::string text);

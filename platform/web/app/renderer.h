#pragma once
// The one renderer: turns a session's screens and boxes into the browser's
// picture, whole (a page load) or as the changes since the last answer, and
// records what the browser then holds. A control whose rows cannot be read
// (the database failed) is sent as it then stands, without them, and the
// failure goes to the error display as a failing handler's would. Session
// lock held.
#include <nlohmann/json_fwd.hpp>

class TUniSession;

// {"seq", "forms": [whole screens], "stack": [ids], "boxes": [open boxes]}
nlohmann::json RenderFullState(TUniSession& session);
// {"forms": [screens new to the browser], "update": [screen captions and
// title bars], "controls": [changed controls], "stack": [ids] when the order
// changed, "boxes": [boxes not sent before]}; empty parts left out.
nlohmann::json RenderChanges(TUniSession& session);
// {"boxes": [boxes not sent before]}, or {} when there is none.
nlohmann::json RenderNewBoxes(TUniSession& session);

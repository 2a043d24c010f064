#pragma once
// The event road: one browser event, as the body of POST /m/event:
//   {"seq": n, "form": id, "control": "name", "event": "click"|"change"|"close",
//    "args": {...}, "values": [{"form": id, "control": "name", "value": v}]}
// or the answer to a box: {"seq": n, "box": id, "result": r}.
// The sequence number must be the session's next; the last one again gets
// the stored answer without running anything. An event that ran is served
// once, whatever fails while its answer is built (that failure shows as a
// failing handler's would). While a box is open only its answer runs.
// Session lock held.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

class TUniSession;

struct EventAnswer {
  int status = 200;
  std::string body;  // JSON
};

EventAnswer HandleEvent(TUniSession& session, std::string_view body);

// Runs a handler of that screen (0: none) so that a failure it does not catch
// becomes the error display of the session's browser; false after a failure.
bool RunGuarded(TUniSession& session, int formId, const std::function<void()>& handler);

// JSON as text; text that is no valid UTF-8 is replaced, never thrown on.
std::string ToText(const nlohmann::json& value);

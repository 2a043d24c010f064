#include "platform/web/app/event_road.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/web/app/error_text.h"
#include "platform/web/app/renderer.h"
#include "platform/web/sessions/digest.h"
#include "platform/web/toolkit/form.h"

namespace {

using nlohmann::json;

EventAnswer Error(int status, const std::string& message) {
  return {status, ToText(json{{"error", message}})};
}

// A whole number that fits an int; anything else (text, 1.5, 2^40) is none.
std::optional<int> Integer(const json& value) {
  if (!value.is_number_integer() || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    return std::nullopt;
  return value.get<int>();
}

TUnimForm* OpenForm(TUniSession& session, const json& id) {
  const std::optional<int> number = Integer(id);
  if (!number) return nullptr;
  TUnimForm* form = session.Forms().ById(*number);
  return form && form->Shown() ? form : nullptr;
}

std::string Text(const json& event, const char* key) {
  auto it = event.find(key);
  return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The screens' values before the handler: what the browser changed since its last event.
bool ApplyValues(TUniSession& session, const json& values) {
  if (!values.is_array()) return true;
  bool ok = true;
  for (const json& v : values) {
    if (!v.is_object()) continue;
    TUnimForm* form = OpenForm(session, v.value("form", json()));
    TUnimControl* control = form ? form->FindComponent(Text(v, "control")) : nullptr;
    if (!control || !control->Reachable() || !v.contains("value")) continue;
    if (!RunGuarded(session, form->Id(), [&] { control->ApplyValue(v["value"]); })) ok = false;
  }
  return ok;
}

// Runs the event; the framework's refusal text when it may not run.
std::string Run(TUniSession& session, const json& event) {
  if (event.contains("box")) {
    // What was typed before the box showed: the browser still shows it. The
    // box is taken whatever happens here, as the browser has closed it.
    ApplyValues(session, event.value("values", json()));
    const std::optional<int> id = Integer(event["box"]);
    const auto& open = session.Boxes().Open();
    auto box = std::find_if(open.begin(), open.end(),
                            [&](const TMessageBox& b) { return id && b.id == *id; });
    if (box == open.end()) return "A caixa de mensagem não está aberta.";
    const int result = Integer(event.value("result", json(mrOk))).value_or(mrNone);
    if (box->kind == TMessageBox::Kind::Question &&
        std::none_of(box->buttons.begin(), box->buttons.end(),
                     [&](TMsgDlgBtn b) { return ResultOf(b) == result; }))
      return "Resposta inválida.";
    TMessageBox taken = *session.Boxes().Take(box->id);
    const bool ownerOpen = taken.ownerForm == 0 || session.Forms().ById(taken.ownerForm);
    if (taken.callback && ownerOpen)
      RunGuarded(session, taken.ownerForm, [&] { taken.callback(result); });
    return {};
  }

  // A box is modal: a tap sent before it showed was aimed at a screen whose
  // answer the waiter had not seen.
  if (!session.Boxes().Open().empty()) return "Uma caixa de mensagem está aberta.";
  TUnimForm* form = OpenForm(session, event.value("form", json()));
  if (!form) return "A tela não está aberta.";
  // Screens are full-screen layers: a tap on one that another now covers was
  // made before that one came (a second tap of the button that opened it).
  if (session.Forms().Top() != form) return "A tela está coberta por outra.";
  const std::string name = Text(event, "control");
  const std::string kind = Text(event, "event");
  if (name.empty()) {  // the title bar's close button: no handler of the screen runs
    if (kind != "close" || !form->TitleVisible() || !form->CloseButton.Visible)
      return "Evento desconhecido.";
    // What was typed before the tap still counts: a data-aware entry's row keeps it.
    if (ApplyValues(session, event.value("values", json()))) form->Close();
    return {};
  }
  TUnimControl* control = form->FindComponent(name);
  if (!control || !control->Reachable())
    return "O controle não existe, está oculto ou desabilitado.";
  if (!ApplyValues(session, event.value("values", json()))) return {};
  static const json noArgs = json::object();
  const json& args = event.contains("args") ? event["args"] : noArgs;
  std::string refused;
  RunGuarded(session, form->Id(), [&] {
    try {
      if (!control->HandleEvent(kind, args)) refused = "Evento desconhecido.";
    } catch (const EventRefused& e) {
      refused = e.what();
    }
  });
  return refused;
}

// The answer: what changed on the screens. A failure the renderer could not
// mend shows as a failing handler's would, and the browser gets every screen
// whole (what it was sent of them before the failure is unknown); should even
// that fail, the error display alone, the screens going whole with the next answer.
json Changes(TUniSession& session) {
  const int lastBox = session.Client().lastBox;
  std::exception_ptr failure;
  try {
    return RenderChanges(session);
  } catch (...) {
    failure = std::current_exception();
  }
  RunGuarded(session, 0, [&] { std::rethrow_exception(failure); });
  const auto holdsNoScreen = [&] {
    session.Client() = {};
    session.Client().lastBox = lastBox;
  };
  holdsNoScreen();
  try {
    return RenderChanges(session);
  } catch (...) {
    holdsNoScreen();
    return RenderNewBoxes(session);
  }
}

}  // namespace

bool RunGuarded(TUniSession& session, int formId, const std::function<void()>& handler) {
  const int previous = session.ActiveForm();
  session.ActiveForm(formId);
  bool ran = true;
  try {
    handler();
  } catch (const std::exception& e) {
    ran = false;
    ShowError(ErrorText(session, e));
  } catch (...) {
    ran = false;
    ShowError("Erro desconhecido.");
  }
  session.ActiveForm(previous);
  return ran;
}

std::string ToText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EventAnswer HandleEvent(TUniSession& session, std::string_view body) {
  const Digest digest = Sha256(body);
  if (session.IsLastEvent(digest)) return {200, session.LastAnswer()};
  json event = json::parse(body, nullptr, false);
  const std::optional<int> number =
      event.is_object() ? Integer(event.value("seq", json())) : std::nullopt;
  if (!number) return Error(400, "Evento inválido.");
  const int seq = *number;
  const std::string tab = Text(event, "tab");
  // Another tab of the session, made on screens that have changed since: it
  // runs nothing, and its page takes the session's state. Or an event that
  // ran, whose answer was lost while another tab went on: the state shows it.
  if (seq <= session.Sequence()) {
    json stale = {{"error", "A tela está desatualizada."}, {"stale", true}};
    if (session.ServedLately(digest, tab)) stale["ran"] = true;
    return {409, ToText(stale)};
  }
  if (seq != session.Sequence() + 1) return Error(409, "Evento fora de ordem.");

  // From here on the event is served once, whatever fails: a resend gets
  // this answer and never runs it again.
  std::string refused;
  RunGuarded(session, 0, [&] { refused = Run(session, event); });
  json answer = Changes(session);
  session.Forms().DestroyDiscarded();
  answer["seq"] = seq;
  if (!refused.empty()) answer["refused"] = refused;
  if (session.IdRenewed()) answer["sid"] = session.Id();
  std::string text = ToText(answer);
  session.Served(seq, digest, tab, text, refused.empty());
  return {200, std::move(text)};
}

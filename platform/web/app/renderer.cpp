/*
 * Renders a session's screens and message boxes as JSON and records in session.Client() what the
 * browser holds: the screen ids, the stack order and the last box id sent. RenderChanges compares
 * against that record and sends only the differences. RenderFullState resets the record. The first
 * failure from a control is kept while rendering goes on, then raised through RunGuarded by
 * ShowFailure. Boxes are rendered after that call.
 */
#include "platform/web/app/renderer.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "platform/web/app/event_road.h"
#include "platform/web/toolkit/form.h"

namespace {

// The first failure met while the screens were rendered.
using Failure = std::exception_ptr;

// A control whose state cannot be read now (its query's rows did not come) is
// rendered once more as it then stands: the failed query is closed and shows
// no rows. A second failure is the answer's to handle.
nlohmann::json RenderControl(TUnimControl& control, Failure& failure) {
  // On a first failure, the control is rendered again as it then stands. A failure on the second
  // attempt propagates to the caller.
  for (int attempt = 1;; ++attempt) {
    nlohmann::json c;
    try {
      control.Render(c);
    } catch (...) {
      if (attempt == 2) throw;
      // Only the earliest failure is kept. Later ones from other controls are dropped.
      if (!failure) failure = std::current_exception();
      continue;
    }
    // Marked only after a render that succeeded.
    control.Rendered();
    return c;
  }
}

nlohmann::json RenderForm(TUnimForm& form, Failure& failure) {
  nlohmann::json out;
  // The form's own render is not retried. A failure here leaves the function.
  form.Render(out);
  form.Rendered();
  nlohmann::json controls = nlohmann::json::array();
  for (const auto& control : form.Components())
    controls.push_back(RenderControl(*control, failure));
  out["controls"] = std::move(controls);
  return out;
}

// What a failing handler gives: the error display.
void ShowFailure(TUniSession& session, const Failure& failure) {
  if (failure) RunGuarded(session, 0, [&] { std::rethrow_exception(failure); });
}

nlohmann::json RenderBox(const TMessageBox& box) {
  // Indexed by the Kind value, so this order must follow the enum's declaration. The labels below
  // are likewise indexed by the TMsgDlgBtn value.
  static constexpr const char* kinds[] = {"message", "question", "error"};
  nlohmann::json buttons = nlohmann::json::array();
  for (TMsgDlgBtn b : box.buttons) {
    static constexpr const char* labels[] = {"Sim", "Não", "OK", "Cancelar"};
    buttons.push_back({{"label", labels[b]}, {"result", ResultOf(b)}});
  }
  // A box with no buttons still gets one OK button, which answers mrOk.
  if (buttons.empty()) buttons.push_back({{"label", "OK"}, {"result", mrOk}});
  return {{"id", box.id},
          {"kind", kinds[static_cast<int>(box.kind)]},
          {"text", box.text},
          {"buttons", std::move(buttons)}};
}

// Ids in stack order, bottom first as Stack() lists them.
std::vector<int> StackIds(TUniSession& session) {
  std::vector<int> ids;
  for (const TUnimForm* form : session.Forms().Stack()) ids.push_back(form->Id());
  return ids;
}

}  // namespace

nlohmann::json RenderFullState(TUniSession& session) {
  auto& client = session.Client();
  // Cleared first, so every screen counts as new to the browser.
  client = {};
  nlohmann::json forms = nlohmann::json::array();
  Failure failure;
  for (TUnimForm* form : session.Forms().Stack()) {
    forms.push_back(RenderForm(*form, failure));
    client.forms.insert(form->Id());
  }
  client.stack = StackIds(session);
  ShowFailure(session, failure);
  nlohmann::json boxes = nlohmann::json::array();
  for (const TMessageBox& box : session.Boxes().Open()) {
    boxes.push_back(RenderBox(box));
    // lastBox ends at the last open box's id, so RenderNewBoxes later skips all of them. This
    // relies on box ids increasing in the order the boxes open.
    client.lastBox = box.id;
  }
  return {{"seq", session.Sequence()},
          {"forms", std::move(forms)},
          {"stack", client.stack},
          {"boxes", std::move(boxes)}};
}

// Screens the browser lacks are sent whole. For the others, only a caption or title bar that needs
// it is sent, plus controls that need rendering, each tagged with its form id.
nlohmann::json RenderChanges(TUniSession& session) {
  auto& client = session.Client();
  nlohmann::json forms = nlohmann::json::array(), update = nlohmann::json::array(),
                 controls = nlohmann::json::array();
  std::set<int> shown;
  Failure failure;
  for (TUnimForm* form : session.Forms().Stack()) {
    shown.insert(form->Id());
    // A screen new to the browser is sent whole with its controls, so the per-control pass is
    // skipped for it.
    if (!client.forms.contains(form->Id())) {
      forms.push_back(RenderForm(*form, failure));
      continue;
    }
    if (form->NeedsRender()) {
      nlohmann::json f;
      form->Render(f);
      form->Rendered();
      update.push_back(std::move(f));
    }
    for (const auto& control : form->Components()) {
      if (!control->NeedsRender()) continue;
      nlohmann::json c = RenderControl(*control, failure);
      c["form"] = form->Id();
      controls.push_back(std::move(c));
    }
  }
  // Screens that left the stack drop out of the record, so a screen shown again is sent whole.
  client.forms = std::move(shown);

  nlohmann::json out = nlohmann::json::object();
  if (!forms.empty()) out["forms"] = std::move(forms);
  if (!update.empty()) out["update"] = std::move(update);
  if (!controls.empty()) out["controls"] = std::move(controls);
  std::vector<int> stack = StackIds(session);
  // The stack is sent only when it differs. For example, [1,4] becoming [1,4,7] sends [1,4,7].
  if (stack != client.stack) {
    out["stack"] = stack;
    client.stack = std::move(stack);
  }
  ShowFailure(session, failure);
  out.update(RenderNewBoxes(session));
  return out;
}

nlohmann::json RenderNewBoxes(TUniSession& session) {
  auto& client = session.Client();
  nlohmann::json boxes = nlohmann::json::array();
  for (const TMessageBox& box : session.Boxes().Open()) {
    // Boxes with an id at or below lastBox were already sent.
    if (box.id <= client.lastBox) continue;
    boxes.push_back(RenderBox(box));
    client.lastBox = box.id;
  }
  nlohmann::json out = nlohmann::json::object();
  if (!boxes.empty()) out["boxes"] = std::move(boxes);
  return out;
}

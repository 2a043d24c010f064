/*
 * Turns a session's form stack and open message boxes into JSON for the client, keeping
 * session.Client() as the record of what the client already has. RenderFullState clears that
 * record and sends everything. RenderChanges compares against it and sends only new forms,
 * re-rendered forms and controls, a changed stack and boxes newer than the last one sent. It then
 * updates the record, so the next call compares against this answer.
 */
#include "platform/web/renderer.h"

#include <nlohmann/json.hpp>

#include "platform/web/form.h"

namespace {

nlohmann::json RenderForm(TUnimForm& form) {
  nlohmann::json out;
  form.Render(out);
  // The form and each control are marked Rendered after rendering, in the same pairing
  // RenderChanges uses.
  form.Rendered();
  nlohmann::json controls = nlohmann::json::array();
  for (const auto& control : form.Components()) {
    nlohmann::json c;
    control->Render(c);
    control->Rendered();
    controls.push_back(std::move(c));
  }
  out["controls"] = std::move(controls);
  return out;
}

nlohmann::json RenderBox(const TMessageBox& box) {
  static constexpr const char* kinds[] = {"message", "question", "error"};
  nlohmann::json buttons = nlohmann::json::array();
  for (TMsgDlgBtn b : box.buttons) {
    static constexpr const char* labels[] = {"Sim", "Não", "OK", "Cancelar"};
    // The labels and kinds arrays are indexed by the enum's value.
    buttons.push_back({{"label", labels[b]}, {"result", ResultOf(b)}});
  }
  // A box without buttons still gets one OK button returning mrOk.
  if (buttons.empty()) buttons.push_back({{"label", "OK"}, {"result", mrOk}});
  return {{"id", box.id},
          {"kind", kinds[static_cast<int>(box.kind)]},
          {"text", box.text},
          {"buttons", std::move(buttons)}};
}

std::vector<int> StackIds(TUniSession& session) {
  std::vector<int> ids;
  for (const TUnimForm* form : session.Forms().Stack()) ids.push_back(form->Id());
  return ids;
}

}  // namespace

nlohmann::json RenderFullState(TUniSession& session) {
  auto& client = session.Client();
  // Clearing first means nothing the client held before this full answer is assumed.
  client = {};
  nlohmann::json forms = nlohmann::json::array();
  for (TUnimForm* form : session.Forms().Stack()) {
    forms.push_back(RenderForm(*form));
    client.forms.insert(form->Id());
  }
  client.stack = StackIds(session);
  nlohmann::json boxes = nlohmann::json::array();
  for (const TMessageBox& box : session.Boxes().Open()) {
    boxes.push_back(RenderBox(box));
    client.lastBox = box.id;
  }
  return {{"seq", session.Sequence()},
          {"forms", std::move(forms)},
          {"stack", client.stack},
          {"boxes", std::move(boxes)}};
}

nlohmann::json RenderChanges(TUniSession& session) {
  auto& client = session.Client();
  nlohmann::json forms = nlohmann::json::array(), update = nlohmann::json::array(),
                 controls = nlohmann::json::array(), boxes = nlohmann::json::array();
  std::set<int> shown;
  for (TUnimForm* form : session.Forms().Stack()) {
    shown.insert(form->Id());
    // A form the client lacks is sent whole, with its controls, and needs no separate updates.
    if (!client.forms.contains(form->Id())) {
      forms.push_back(RenderForm(*form));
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
      nlohmann::json c;
      control->Render(c);
      control->Rendered();
      c["form"] = form->Id();
      controls.push_back(std::move(c));
    }
  }
  // Replacing the record drops forms no longer on the stack; if one returns, it is sent whole
  // again. Example: with record {1, 2} and stack [1, 3], form 3 goes in forms and 2 leaves the
  // record.
  client.forms = std::move(shown);

  nlohmann::json out = nlohmann::json::object();
  if (!forms.empty()) out["forms"] = std::move(forms);
  if (!update.empty()) out["update"] = std::move(update);
  if (!controls.empty()) out["controls"] = std::move(controls);
  std::vector<int> stack = StackIds(session);
  if (stack != client.stack) {
    out["stack"] = stack;
    client.stack = std::move(stack);
  }
  for (const TMessageBox& box : session.Boxes().Open()) {
    // Only boxes with an id above the last one sent go out, so each box is sent once as long as
    // ids rise.
    if (box.id <= client.lastBox) continue;
    boxes.push_back(RenderBox(box));
    client.lastBox = box.id;
  }
  if (!boxes.empty()) out["boxes"] = std::move(boxes);
  // When nothing changed, this is an empty object.
  return out;
}

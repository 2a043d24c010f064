#include "platform/web/toolkit/form.h"

#include <cxxabi.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/rtl/upper_case.h"

TUnimForm::TUnimForm(TUniSession& session) : session_(session) {}

TUnimForm::~TUnimForm() {
  // Controls go in reverse order of making: children before their containers.
  while (!components_.empty()) components_.pop_back();
}

void TUnimForm::Caption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  changed_ = true;
}

void TUnimForm::TitleVisible(bool visible) {
  if (titleVisible_ == visible) return;
  titleVisible_ = visible;
  changed_ = true;
}

void TUnimForm::Raise(bool modal) {
  if (session_.Forms().IsDiscarded(*this))
    throw std::logic_error("the screen " + name_ +
                           " was closed; show it again through its accessor");
  if (modal_ != modal) changed_ = true;
  modal_ = modal;
  session_.Forms().Raise(*this);
}

void TUnimForm::Show() {
  Raise(false);
  if (OnShow) OnShow();
}

void TUnimForm::ShowModal() {
  // Only the top screen is left as it is (a screen closing itself to show the
  // one beneath modally returns to it unchanged); one covered by another must
  // not stay hidden with what it was just given.
  if (session_.Forms().Top() == this) return;
  Raise(true);
  if (OnShow) OnShow();
}

void TUnimForm::Close() { session_.Forms().Discard(*this); }

bool TUnimForm::Shown() const { return session_.Forms().IsShown(*this); }

TUnimControl* TUnimForm::FindComponent(std::string_view name) const {
  for (const auto& c : components_)
    if (EqualsIgnoreCase(c->Name(), name)) return c.get();
  return nullptr;
}

void TUnimForm::Render(nlohmann::json& out) {
  out["id"] = id_;
  out["name"] = name_;
  out["className"] = className_;
  out["caption"] = caption_;
  out["titleVisible"] = titleVisible_;
  out["closeButton"] = CloseButton.Visible;
  out["closeIcon"] = CloseButton.ShowIcon;
  out["modal"] = modal_;
}

std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  std::free(readable);
  const size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

TUnimForm& AdoptForm(std::type_index type, std::unique_ptr<TUnimForm> form, std::string className) {
  form->className_ = std::move(className);
  form->name_ = form->className_.starts_with('T') ? form->className_.substr(1) : form->className_;
  return form->Session().Forms().Adopt(type, std::move(form));
}

/*
 * Owns a session's screens in three collections: live_ owns one instance per screen class,
 * discarded_ owns closed ones until DestroyDiscarded, and stack_ points to the shown ones, top
 * last. Discard moves ownership from live_ to discarded_, and Clear does the same for every screen
 * before destroying them.
 */
#include "platform/web/sessions/form_stack.h"

#include <algorithm>

#include "platform/web/toolkit/form.h"

FormStack::FormStack() = default;
FormStack::~FormStack() { Clear(); }

TUnimForm* FormStack::Find(std::type_index type) const {
  auto it = live_.find(type);
  return it == live_.end() ? nullptr : it->second.get();
}

TUnimForm& FormStack::Adopt(std::type_index type, std::unique_ptr<TUnimForm> form) {
  TUnimForm& adopted = *form;
  adopted.id_ = ++lastId_;
  // The old instance is discarded rather than destroyed, because its handler may still be running;
  // the new screen already has its id by this point.
  if (auto old = live_.find(type); old != live_.end()) Discard(*old->second);
  live_[type] = std::move(form);
  return adopted;
}

TUnimForm* FormStack::ById(int id) const {
  for (const auto& [type, form] : live_)
    if (form->Id() == id) return form.get();
  return nullptr;
}

void FormStack::Raise(TUnimForm& form) {
  // Erasing first keeps each screen on the stack at most once.
  std::erase(stack_, &form);
  stack_.push_back(&form);
}

bool FormStack::IsShown(const TUnimForm& form) const {
  return std::find(stack_.begin(), stack_.end(), &form) != stack_.end();
}

bool FormStack::IsDiscarded(const TUnimForm& form) const {
  return std::any_of(discarded_.begin(), discarded_.end(),
                     [&](const auto& f) { return f.get() == &form; });
}

void FormStack::Discard(TUnimForm& form) {
  std::erase(stack_, &form);
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    if (it->second.get() != &form) continue;
    discarded_.push_back(std::move(it->second));
    live_.erase(it);
    return;
  }
}

void FormStack::DestroyDiscarded() {
  // A destructor may close other screens: take the list first.
  while (!discarded_.empty()) {
    auto batch = std::move(discarded_);
    // A moved-from vector is only valid but unspecified, so it is cleared before destructors can
    // append to it.
    discarded_.clear();
    batch.clear();
  }
}

void FormStack::Clear() {
  stack_.clear();
  for (auto& [type, form] : live_) discarded_.push_back(std::move(form));
  live_.clear();
  DestroyDiscarded();
}

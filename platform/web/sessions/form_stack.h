#pragma once
// A session's screens: the one instance of each screen class, and the stack
// of shown screens (last on top). A closed screen is discarded: it leaves the
// stack and its class's slot at once, and is destroyed when the request ends
// (its handler may still be running). Session lock held for every call.
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class TUnimForm;

class FormStack {
 public:
  FormStack();
  ~FormStack();

  TUnimForm* Find(std::type_index type) const;
  // Takes a new screen as its class's instance and gives it its id.
  TUnimForm& Adopt(std::type_index type, std::unique_ptr<TUnimForm> form);
  TUnimForm* ById(int id) const;  // an open (not discarded) screen

  // Puts the screen on top of the stack (moving it there when shown already).
  void Raise(TUnimForm& form);
  bool IsShown(const TUnimForm& form) const;
  bool IsDiscarded(const TUnimForm& form) const;
  void Discard(TUnimForm& form);
  void DestroyDiscarded();
  void Clear();  // every screen destroyed

  const std::vector<TUnimForm*>& Stack() const { return stack_; }
  TUnimForm* Top() const { return stack_.empty() ? nullptr : stack_.back(); }

 private:
  std::unordered_map<std::type_index, std::unique_ptr<TUnimForm>> live_;
  std::vector<std::unique_ptr<TUnimForm>> discarded_;
  std::vector<TUnimForm*> stack_;
  int lastId_ = 0;
};

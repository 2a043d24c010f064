/*
 * Maps buttons to the results a question's callback receives, and numbers each added box so that
 * Take can later hand it back by id.
 */
#include "platform/web/sessions/box_queue.h"

int ResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
  }
  return mrNone;
}

int BoxQueue::Add(TMessageBox box) {
  box.id = ++lastId_;
  // At kMaxOpen the oldest box goes first: the 21st Add drops box 1, so Take(1) then returns
  // nothing.
  if (open_.size() >= kMaxOpen) open_.pop_front();
  open_.push_back(std::move(box));
  return lastId_;
}

std::optional<TMessageBox> BoxQueue::Take(int id) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->id != id) continue;
    TMessageBox box = std::move(*it);
    open_.erase(it);
    return box;
  }
  return std::nullopt;
}

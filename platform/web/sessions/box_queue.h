#pragma once
// The message and question boxes a session has shown and the browser has not
// yet closed, in the order shown. Session lock held for every call.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

// Results handed to a question's callback.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

struct TMessageBox {
  enum class Kind { Message, Question, Error };
  int id = 0;
  Kind kind = Kind::Message;
  std::string text;                   // CR LF breaks lines
  std::vector<TMsgDlgBtn> buttons;    // questions only
  std::function<void(int)> callback;  // questions only
  int ownerForm = 0;                  // the screen whose handler asked; 0 for none
};

// The result that a button gives.
int ResultOf(TMsgDlgBtn button);

class BoxQueue {
 public:
  // A page that never answers its boxes cannot grow the queue past this:
  // the oldest box gives way (its callback never runs).
  static constexpr std::size_t kMaxOpen = 20;

  int Add(TMessageBox box);  // gives the box its id
  // Removes the box and hands it over; nothing when no such box is open.
  std::optional<TMessageBox> Take(int id);
  const std::deque<TMessageBox>& Open() const { return open_; }
  void Clear() { open_.clear(); }

 private:
  std::deque<TMessageBox> open_;
  int lastId_ = 0;
};

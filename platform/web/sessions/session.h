#pragma once
// One browser session: its id, lock, data module, screens, open boxes,
// pictures and the event road's state. Everything but the lock is used with
// the session lock held (TSessionLock).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web/pictures/picture_store.h"
#include "platform/web/sessions/box_queue.h"
#include "platform/web/sessions/digest.h"
#include "platform/web/sessions/form_stack.h"

class FailedSignIns;
class TUniGUIMainModule;
class SessionList;

class TUniSession {
 public:
  using Clock = std::chrono::steady_clock;

  // address: the client address that opened the page.
  TUniSession(SessionList& list, std::string id, int timeoutMs, std::string address = {});
  ~TUniSession();
  TUniSession(const TUniSession&) = delete;
  TUniSession& operator=(const TUniSession&) = delete;

  const std::string& Id() const { return id_; }
  // The client address that opened the page; fixed, read without the lock.
  const std::string& Address() const { return address_; }
  // The client address of the request under way.
  const std::string& RequestAddress() const { return requestAddress_; }
  void RequestAddress(std::string address) { requestAddress_ = std::move(address); }
  // The cookies of the request under way (its Cookie header), and those the
  // answer sets (Set-Cookie values): how a screen reaches a phone's own
  // cookies without HTTP. Both with the session lock held.
  std::string RequestCookie(std::string_view name) const;
  void RequestCookies(std::string header) { requestCookies_ = std::move(header); }
  void AnswerCookie(std::string setCookie) { answerCookies_.push_back(std::move(setCookie)); }
  std::vector<std::string> TakeAnswerCookies() { return std::exchange(answerCookies_, {}); }
  // Gives the session a new id (after a sign-in: no session fixation); the
  // browser gets it with the answer to the current event. Should that answer
  // be lost, the old id briefly serves its resend, and nothing else.
  void RenewSessionId();
  bool IdRenewed() const { return idRenewed_; }
  int IdRenewedAt() const { return idRenewedAt_; }  // the event's number; 0: never
  void IdSent() { idRenewed_ = false; }

  // The session data module; throws std::logic_error when none is registered.
  TUniGUIMainModule& MainModule();
  void MainModule(std::unique_ptr<TUniGUIMainModule> module);

  // The failed sign-ins of the whole server (the application's); throws
  // std::logic_error when none was given.
  FailedSignIns& SignInFailures();
  void SignInFailures(FailedSignIns* record) { signInFailures_ = record; }

  FormStack& Forms() { return forms_; }
  BoxQueue& Boxes() { return boxes_; }
  PictureStore& Pictures() { return pictures_; }

  // The screen whose handler runs now (boxes remember it); 0 for none.
  int ActiveForm() const { return activeForm_; }
  void ActiveForm(int id) { activeForm_ = id; }

  // The create handler's wait before the session's first page: that page is
  // answered no sooner than this from now, and no thread waits meanwhile (the
  // HTTP door holds the answer on a timer).
  void DelayFirstPage(std::chrono::milliseconds wait) {
    firstPageAt_ = std::max(firstPageAt_, Clock::now() + wait);
  }
  Clock::time_point FirstPageAt() const { return firstPageAt_; }

  // Idle-time bookkeeping of the session manager. Two clocks: when the page
  // last sent a request (its real idleness, which the cap and the idle bound
  // measure), and where the timeout counts from (that request, or the last
  // extension granted). LastRequest() and SignedIn() may be read without the
  // session lock (the session cap looks for the longest idle).
  // Touch: the page sent a request; the timeout counts afresh too.
  void Touch();
  Clock::time_point LastRequest() const { return lastRequest_; }
  Clock::time_point TimeoutFrom() const { return timeoutFrom_; }
  int TimeoutMs() const { return timeoutMs_; }
  // Keeps the session alive ms longer from now; it does not look used for it.
  void ExtendTimeout(int ms);
  bool ServedEvent() const { return servedEvent_; }
  // A successful sign-in renews the id: a session never renewed is still at
  // the sign-in, whatever it tried there.
  bool SignedIn() const { return signedIn_; }

  // The event road: what it served, kept as digests of the events' bodies
  // (never the bodies): the last few, and each tab's last one (the page names
  // its tab in every event), so a tap whose answer was lost is known to have
  // run however many events other tabs sent meanwhile. The last one's number
  // and answer too.
  int Sequence() const { return sequence_; }
  // Events are known by the digest of their body (Sha256), taken once.
  // Only the served event's own body, sent again after a lost answer, is its
  // resend; another body with its number comes from a page that is behind.
  bool IsLastEvent(const Digest& event) const;
  // One of the last few events served, or the last one of its tab, sent again
  // after its answer was lost while another page of the session went on.
  bool ServedLately(const Digest& event, std::string_view tab) const;
  const std::string& LastAnswer() const { return lastAnswer_; }
  // ran: a handler ran or a box was answered; only such an event keeps an idle
  // session alive (a refused one does not). tab: the page's name for its tab,
  // empty when it gave none.
  void Served(int sequence, const Digest& event, std::string_view tab, std::string answer,
              bool ran);

  // What the browser already holds (the renderer's bookkeeping).
  struct ClientView {
    std::set<int> forms;     // screens sent whole
    std::vector<int> stack;  // stack order sent
    int lastBox = 0;         // boxes sent up to this id
  };
  ClientView& Client() { return client_; }

  // Destroys the screens, then the data module. The session is over.
  void End();
  bool Ended() const { return ended_; }

 private:
  friend class TSessionLock;

  std::mutex mutex_;
  SessionList& list_;
  std::string id_;
  const std::string address_;
  std::string requestAddress_;
  std::string requestCookies_;
  std::vector<std::string> answerCookies_;
  bool idRenewed_ = false;
  int idRenewedAt_ = 0;
  std::unique_ptr<TUniGUIMainModule> module_;
  FailedSignIns* signInFailures_ = nullptr;
  FormStack forms_;
  BoxQueue boxes_;
  PictureStore pictures_;
  int activeForm_ = 0;
  Clock::time_point firstPageAt_{};
  std::atomic<Clock::time_point> lastRequest_{Clock::now()};
  Clock::time_point timeoutFrom_ = lastRequest_;
  int timeoutMs_;
  std::atomic<bool> signedIn_{false};
  bool servedEvent_ = false;
  int sequence_ = 0;
  std::deque<Digest> lastEvents_;  // the newest last
  struct TabServed {
    std::string tab;
    Digest event;
  };
  std::deque<TabServed> tabs_;  // the tab served last at the back
  std::string lastAnswer_;
  ClientView client_;
  bool ended_ = false;
};

#pragma once
// The base of every control of a screen. A control belongs to its screen from
// construction on (the screen owns and destroys it) and sits in its parent
// container after the controls made before it. Setters mark the control
// changed; the renderer sends changed controls with the next answer.
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TUnimForm;
class TUnimControl;

// Thrown by HandleEvent for an event that must not run (it was aimed at what
// the browser no longer shows): the event is refused, no error is shown.
struct EventRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Where a control sits in its container: in the flow, filling the rest, or at the bottom.
enum TAlign { alNone, alTop, alClient, alBottom };

// Something that holds controls: a screen or a panel.
class TUnimContainer {
 public:
  virtual ~TUnimContainer() = default;
  virtual TUnimForm& Form() = 0;
  // The container as a control; nullptr for the screen itself.
  virtual TUnimControl* AsControl() { return nullptr; }
  const std::vector<TUnimControl*>& Controls() const { return children_; }

 private:
  friend class TUnimControl;
  std::vector<TUnimControl*> children_;
};

class TUnimControl {
 public:
  TUnimControl(TUnimContainer* parent, std::string name);
  virtual ~TUnimControl() = default;
  TUnimControl(const TUnimControl&) = delete;
  TUnimControl& operator=(const TUnimControl&) = delete;

  const std::string& Name() const { return name_; }
  TUnimForm& Form() const { return form_; }
  TUnimContainer& Parent() const { return parent_; }

  // Caption and Text are one value: a button's caption, an entry's text.
  const std::string& Caption() const { return caption_; }
  void Caption(std::string caption);
  const std::string& Text() const { return caption_; }
  void Text(std::string text) { Caption(std::move(text)); }
  bool Visible() const { return visible_; }
  void Visible(bool visible);
  bool Enabled() const { return enabled_; }
  void Enabled(bool enabled);
  TAlign Align() const { return align_; }
  void Align(TAlign align);
  // Columns of a grid-laid panel that this control spans (the wide "0" key).
  void ColumnSpan(int columns);
  // Fixed width in CSS pixels in a horizontal panel; 0 shares what is left.
  void Width(int pixels);

  // Visible and enabled, and so is every container above it.
  virtual bool Reachable() const;

  // For the web layer.
  virtual const char* Kind() const = 0;
  virtual void Render(nlohmann::json& out);  // the whole state; may update bookkeeping
  virtual bool NeedsRender() const { return changed_; }
  void Rendered() { changed_ = false; }
  // A value the browser reports (typed text, picked tab). Ignored by default.
  virtual void ApplyValue(const nlohmann::json& value);
  // Runs the handler of a browser event; false when the control has no such
  // event. May throw EventRefused.
  virtual bool HandleEvent(std::string_view event, const nlohmann::json& args);

 protected:
  void Changed() { changed_ = true; }
  // Sets a field and marks the control changed when the value differs.
  template <class T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    changed_ = true;
  }

 private:
  TUnimForm& form_;
  TUnimContainer& parent_;
  std::string name_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  int columnSpan_ = 1;
  int width_ = 0;
  bool changed_ = true;
};

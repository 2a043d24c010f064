#pragma once
// Pages with a tab bar: a tab panel holds tab sheets (made with the panel as
// parent); one sheet is the active page; a sheet's tab can be hidden.
#include "platform/web/toolkit/control.h"

class TUnimTabSheet;

class TUnimTabPanel : public TUnimControl, public TUnimContainer {
 public:
  using TUnimControl::TUnimControl;
  TUnimForm& Form() override { return TUnimControl::Form(); }
  TUnimControl* AsControl() override { return this; }
  // The shown page; nullptr before a sheet exists.
  TUnimTabSheet* ActivePage() const;
  void ActivePage(TUnimTabSheet* sheet);

  const char* Kind() const override { return "tabpanel"; }
  void Render(nlohmann::json& out) override;
  // The browser reports the sheet picked on the tab bar.
  void ApplyValue(const nlohmann::json& value) override;

 private:
  TUnimTabSheet* active_ = nullptr;
};

class TUnimTabSheet : public TUnimControl, public TUnimContainer {
 public:
  TUnimTabSheet(TUnimTabPanel* parent, std::string name);
  TUnimForm& Form() override { return TUnimControl::Form(); }
  TUnimControl* AsControl() override { return this; }
  bool TabVisible() const { return tabVisible_; }
  void TabVisible(bool visible);
  bool Reachable() const override;

  const char* Kind() const override { return "tabsheet"; }
  void Render(nlohmann::json& out) override;

 private:
  bool tabVisible_ = true;
};

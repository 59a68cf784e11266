// The About window: title, version, credits and notes; also the two-second splash.
#pragma once

#include "runtime/forms.h"

// A form with two ways to close, its OK button and a timer, and a second button that enlarges it
// to show more notes.
class frmAbout final : public rt::Form {
 public:
  frmAbout();

  rt::CommandButton cmdOK{*this, "cmdOK"};
  rt::ControlArray<rt::PictureBox> picIcon{*this, "picIcon", 2};
  rt::Label lblTitle{*this, "lblTitle"};
  rt::Label lblVersion{*this, "lblVersion"};
  // The last argument is the lowest index: these labels run from 1 to 3, while the other arrays
  // start at 0.
  rt::ControlArray<rt::Label> lblCopyright{*this, "lblCopyright", 3, nullptr, 1};
  rt::ControlArray<rt::Label> lblInfo{*this, "lblInfo", 4};
  rt::CommandButton cmdInfo{*this, "cmdInfo"};
  rt::ControlArray<rt::Line> Line1{*this, "Line1", 2};
  rt::Timer timerTimeout{*this, "timerTimeout"};

 private:
  void Design() override;
  void Form_Load() override;
  void cmdOK_Click();
  void cmdInfo_Click();
  void timerTimeout_Timer();
};

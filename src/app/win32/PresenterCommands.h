// The form's events as the presenter's commands.
#pragma once

#include "MainForm.h"
#include "Presenter.h"

namespace quorvel::win32 {

// Hands the form's events to a presenter it refers to but does not own, so the presenter must
// outlive it; only formEvent has to choose between commands, the others forward directly.
class PresenterCommands final : public FormCommands {
 public:
  explicit PresenterCommands(window::Presenter &presenter)
      : presenter_(presenter) {}

  void formEvent(ControlId control, int value) override;
  void timerTick() override { presenter_.timerTick(); }
  void sweepClosed() override { presenter_.sweepClosed(); }
  void qualityClosed() override { presenter_.qualityClosed(); }
  void closing() override { presenter_.closing(); }

 private:
  window::Presenter &presenter_;
};

}  // namespace quorvel::win32

// The window's behaviour without a toolkit: the state of the lists, lamps,
// figures and measurement, every log line in its colour and order, and the
// calls into the stream library and the ASIO host they stand for. A
// front-end forwards each user event (its FormCreate, btnStartClick, ...)
// to the command of the same meaning here, and shows what the view is told.
// Every command runs on the view's thread.
#pragma once

#include <memory>
#include <string>

#include "SettingsStore.h"
#include "WindowView.h"

namespace quorvel::window {

class Presenter {
 public:
  // `decimalPoint` is the user's decimal separator ("." or ","), with
  // which every figure is shown. The view and the store outlive the
  // presenter.
  Presenter(WindowView &view, SettingsStore &settings,
            std::string decimalPoint);
  // Ends a measurement and stops listening to the host; run closing()
  // before, while the view's controls still exist.
  ~Presenter();
  Presenter(const Presenter &) = delete;
  Presenter &operator=(const Presenter &) = delete;

  void formCreate();
  void startClicked();
  void stopClicked();
  // The user selected a device in the list (mouse or keyboard).
  void deviceClicked(int index);
  // The selection of a channel list changed, by the user or from code.
  void inputSelected(int index);
  void outputSelected(int index);
  void monoChanged(bool checked);
  void panelClicked();
  void measureClicked();
  void sweepClicked();
  // The sweep dialog was closed: a sweep still running is cancelled.
  void sweepClosed();
  void timerTick();
  // The window closes: the Stop sequence, everything released.
  void closing();

  bool measuring() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::window

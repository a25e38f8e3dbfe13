// The window relaying on a real server, the same tests for every backend:
// the relay carries what is played into the inputs sample for sample, and a
// server killed mid-relay shows once, as a stopped device, after which Stop
// and Start behave as they always do. A backend's test derives from the
// suite with a rig of its own and adds the tests only it has (its slots run
// after the suite's, with the same init and cleanup).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TForm1;

namespace quorvel::testing {

// A backend's server with the test's own clients: one that plays into the
// window's inputs, one that records its outputs beside what was played.
// Its checks fail the running test (QVERIFY); the suite looks after each.
class WindowRelayRig {
 public:
  virtual ~WindowRelayRig() = default;
  // Why the server did not come up; empty when it runs.
  virtual QString failure() const = 0;
  // Selects the rig's device in the window, checking how it is listed, and
  // starts the relay on its first channels as a user would.
  virtual void startRelay(TForm1 &form) = 0;
  // Plays into the relay and records what it gives, then checks that it
  // carries every sample and that the window shows it.
  virtual void checkRelaysSampleForSample(TForm1 &form) = 0;
  // Waits until the relay is seen to run, before the server is killed.
  virtual void waitUntilRelaying(TForm1 &form) = 0;

  // How the window tells that the server died.
  struct Death {
    QString stoppedLine;  // the red line, once
    int withinMs;         // from the kill to the lamp
  };
  virtual Death death() const = 0;
  // Kills the server; the rig drops first whatever of its own would keep
  // it from dying as in real use.
  virtual void killServer() = 0;
  // The test's own clients of the server, gone before the window stops
  // where they would hold the dead server's link.
  virtual void dropClientsBeforeStop() {}
  // Everything of the test's own but the server, before the window closes.
  virtual void dropClients() = 0;
};

class WindowRelaySuite : public QObject {
  Q_OBJECT

 public:
  using RigMaker = std::function<std::unique_ptr<WindowRelayRig>()>;
  explicit WindowRelaySuite(RigMaker makeRig);
  ~WindowRelaySuite() override;

 protected:
  TForm1 &form() { return *form_; }
  WindowRelayRig &rig() { return *rig_; }

 private slots:
  void init();
  void cleanup();
  void relaysSampleForSample();
  void serverKilledMidRelayThenStopAndStart();

 private:
  RigMaker makeRig_;
  std::unique_ptr<WindowRelayRig> rig_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace quorvel::testing

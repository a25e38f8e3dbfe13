// A main window over scripted devices, and what a test reads back from it.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "ScriptedDevices.h"
#include "fmMain.h"

class EventLog;
class ListBox;

namespace gui_test {

using quorvel::bassasio::testing::DriverScript;
using quorvel::bassasio::testing::Scripts;

std::shared_ptr<DriverScript> device(const std::string &name = "Scripted");

// Makes the ASIO host list exactly these devices, in this order.
void useDevices(const Scripts &scripts);

struct LogLine {
  QString text;
  QColor colour;
};
// The log as shown: each line's text and the colour it is drawn in.
QList<LogLine> shownLines(const EventLog &log);

// Lamp colours as letters, shBass first: s(ilver), l(ime), r(ed), ? other.
QString lampCode(const TForm1 &form);
// Whether the log shows `text` in `colour` on a line of its own.
bool logHas(const TForm1 &form, const QString &text, const QColor &colour);
// Selects the first input and output of the selected device and presses
// Start, as a user would; true once the log says it started.
bool startOnFirstChannels(TForm1 &form);
// The four latency value labels, input first.
QStringList latencyCaptions(const TForm1 &form);

// Every line appended from its creation on, with the lamps and latency
// captions of the moment the line appeared.
class LogRecorder : public QObject {
 public:
  struct Entry {
    QString text;
    QColor colour;
    QString lamps;
    QStringList latencyCaptions;
  };
  explicit LogRecorder(const TForm1 &form);
  QList<Entry> entries;
};

// A shown window over `scripts`; destroying it closes the window (running its
// Stop sequence) and leaves the libraries as a new process finds them.
class FormUnderTest {
 public:
  explicit FormUnderTest(const Scripts &scripts);
  // Over whatever devices a discovery of the test's own makes.
  struct DevicesFrom {
    explicit DevicesFrom(quorvel::bassasio::DriverDiscovery discovery)
        : discovery(std::move(discovery)) {}
    quorvel::bassasio::DriverDiscovery discovery;
  };
  explicit FormUnderTest(DevicesFrom devices);
  ~FormUnderTest();
  FormUnderTest(const FormUnderTest &) = delete;
  FormUnderTest &operator=(const FormUnderTest &) = delete;

  TForm1 &form() { return *form_; }
  TForm1 *operator->() { return form_.get(); }
  // Closes and destroys the window now.
  void destroy();

 private:
  void create();

  std::unique_ptr<TForm1> form_;
};

// Clicks item `row` of `list` with the mouse, as a user would.
void clickItem(ListBox *list, int row);

}  // namespace gui_test

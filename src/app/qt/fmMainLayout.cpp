// The form's design: every control at its place, with its name, caption,
// colours and tab order.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include "AddedControls.h"
#include "Colours.h"
#include "EventLog.h"
#include "Lamp.h"
#include "LevelBar.h"
#include "ListBox.h"
#include "ReturnPresses.h"
#include "fmMain.h"

namespace {

// The design size in pixels; the log's margins below are derived from it. The minimum has the same
// width, so only the height can give way.
constexpr QSize kClientSize{770, 572};
// Every control whole, the log a few lines high: below this the window
// scrolls (MainWindowOnScreen.h).
constexpr QSize kMinimumClientSize{770, 450};
// reLog follows all four edges of the form.
constexpr QRect kLogDesignRect{16, 367, 740, 186};
// 770 - 16 - 740 leaves 14 pixels on the right, and 572 - 367 - 186 leaves 19 below. Deriving them
// keeps resizeEvent in step when the design rectangle changes.
constexpr int kLogRightMargin =
    kClientSize.width() - kLogDesignRect.x() - kLogDesignRect.width();
constexpr int kLogBottomMargin =
    kClientSize.height() - kLogDesignRect.y() - kLogDesignRect.height();

// The size is in pixels, not points, because the controls sit at fixed pixel places: a point size
// would grow with the screen's resolution setting and push captions out of their boxes.
QFont tahoma() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

QString text(const char *latin1) { return QString::fromLatin1(latin1); }

// Creates a child of `form` named as in the design, at `rect`.
template <typename Widget, typename... Args>
Widget *child(QWidget *form, const char *name, QRect rect, Args &&...args) {
  // The parent goes last, after the widget's own arguments, so a class used here needs a
  // constructor that takes it there. The form then owns the widget and deletes it.
  auto *widget = new Widget(std::forward<Args>(args)..., form);
  widget->setObjectName(text(name));
  widget->setGeometry(rect);
  return widget;
}

QPushButton *button(QWidget *form, const char *name, const char *caption,
                    QRect rect) {
  auto *b = child<QPushButton>(form, name, rect, text(caption));
  b->setAutoDefault(false);
  pressOnReturn(b);
  return b;
}

// A caption sized to its text.
QLabel *label(QWidget *form, const char *name, const char *caption, int left,
              int top) {
  // The zero size is only a start; adjustSize sets the real one from the caption and the font in
  // effect now. A later change of text or font would need another call.
  auto *l = child<QLabel>(form, name, {left, top, 0, 0}, text(caption));
  l->adjustSize();
  return l;
}

// A fixed-size figure: aqua on black, centred.
QLabel *valueLabel(QWidget *form, const char *name, const char *caption,
                   QRect rect, Qt::Alignment verticalAlignment) {
  auto *l = child<QLabel>(form, name, rect, text(caption));
  l->setAlignment(Qt::AlignHCenter | verticalAlignment);
  // A label does not paint its background by default; without this the black set below would not
  // show.
  l->setAutoFillBackground(true);
  QPalette palette = l->palette();
  palette.setColor(QPalette::Window, clBlack);
  palette.setColor(QPalette::WindowText, clAqua);
  l->setPalette(palette);
  l->setFont(tahoma());
  return l;
}

EventLog *eventLog(QWidget *form, const char *name) {
  auto *log = child<EventLog>(form, name, kLogDesignRect);
  log->setFrameShape(QFrame::NoFrame);
  // With the vertical bar always there, the width for text stays the same when the log starts to
  // scroll, so lines already shown do not wrap anew.
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The log is part of the tab order; Tab has to move on from it and not be taken as input.
  log->setTabChangesFocus(true);
  log->setFont(tahoma());
  QPalette palette = log->palette();
  palette.setColor(QPalette::Base, clBlack);
  palette.setColor(QPalette::Text, clWindowText);
  log->setPalette(palette);
  return log;
}

}  // namespace

void TForm1::CreateControls() {
  setWindowTitle(QStringLiteral("Quorvel"));
  // Set before any child is made: the children inherit this font, and label() measures its caption
  // with it.
  setFont(tahoma());
  QPalette formPalette = palette();
  formPalette.setColor(QPalette::Window, clBtnFace);
  setPalette(formPalette);
  setAutoFillBackground(true);
  // MainWindowOnScreen compares this minimum with the screen to decide between a smaller form and
  // a scrolling frame, and takes the size set next as the one to open at.
  setMinimumSize(kMinimumClientSize);
  resize(kClientSize);

  btnStart = button(this, "btnStart", "Start", {16, 16, 75, 25});
  btnStop = button(this, "btnStop", "Stop", {97, 16, 75, 25});
  btnAsioPanel =
      button(this, "btnAsioPanel", "ASIO panel control", {192, 16, 121, 25});

  shBass = child<Lamp>(this, "shBass", {352, 16, 17, 17});
  Label1 = label(this, "Label1", "Bass", 376, 18);
  shBassAsio = child<Lamp>(this, "shBassAsio", {352, 35, 17, 17});
  Label2 = label(this, "Label2", "Bass ASIO", 376, 37);
  shBassAsioStarted = child<Lamp>(this, "shBassAsioStarted", {352, 54, 17, 17});
  Label3 = label(this, "Label3", "Bass ASIO Started", 376, 56);
  cbInputAsMono = child<QCheckBox>(this, "cbInputAsMono", {352, 77, 121, 17},
                                   text("Input as Mono"));

  // The rows are 19 pixels apart and the fields 15 high, which leaves 4 between them. A caption
  // and its figure share the same top, so move them together.
  Label7 = label(this, "Label7", "Input latency : ", 520, 18);
  lblLatencyInput = valueLabel(this, "lblLatencyInput", "0 ms",
                               {608, 18, 73, 15}, Qt::AlignTop);
  Label8 = label(this, "Label8", "Output latency : ", 520, 37);
  lblLatencyOutput = valueLabel(this, "lblLatencyOutput", "0 ms",
                                {608, 37, 73, 15}, Qt::AlignTop);
  Label10 = label(this, "Label10", "Total latency : ", 520, 56);
  lblLatencyTotal = valueLabel(this, "lblLatencyTotal", "0 ms",
                               {608, 56, 73, 15}, Qt::AlignTop);
  Label9 = label(this, "Label9", "Buffer size :", 520, 75);
  lblBufSize =
      valueLabel(this, "lblBufSize", "0 ms", {608, 75, 73, 15}, Qt::AlignTop);

  // The controls the design lacks, at the places AddedControls.h gives.
  using namespace added_controls;
  btnMeasure = button(this, "btnMeasure", "Measure", kMeasure);
  btnSweep = button(this, "btnSweep", "Sweep...", kSweep);
  btnQuality = button(this, "btnQuality", "Quality...", kQuality);
  btnRefresh = button(this, "btnRefresh", "Refresh", kRefresh);
  // Only the corner of the caption's rectangle is used; label() takes the size from the text.
  Label13 = label(this, "Label13", "Measured :", kMeasuredCaption.x(),
                  kMeasuredCaption.y());
  lblMeasured =
      valueLabel(this, "lblMeasured", "0 ms", kMeasured, Qt::AlignTop);

  Label11 = label(this, "Label11", "L", 16, 56);
  Label12 = label(this, "Label12", "R", 16, 75);
  // The bars end at 29 + 213 = 242, 6 pixels before the figures at 248. A bar and its figure share
  // top and height, so they read as one row.
  pbLevelLeft = child<LevelBar>(this, "pbLevelLeft", {29, 56, 213, 15});
  pbLevelRight = child<LevelBar>(this, "pbLevelRight", {29, 74, 213, 15});
  lblLevelLeft = valueLabel(this, "lblLevelLeft", "0", {248, 56, 65, 15},
                            Qt::AlignVCenter);
  lblLevelRight = valueLabel(this, "lblLevelRight", "0", {248, 74, 65, 15},
                             Qt::AlignVCenter);

  Label4 = label(this, "Label4", "ASIO devices", 16, 101);
  Label5 = label(this, "Label5", "Inputs", 263, 101);
  Label6 = label(this, "Label6", "Outputs", 510, 101);
  // The three lists share top and height and end at 120 + 241 = 361, 6 pixels above the log at
  // 367. They do not follow the form's size; only the log does.
  lstAsioDevices = child<ListBox>(this, "lstAsioDevices", {16, 120, 241, 241});
  lstAsioInputs = child<ListBox>(this, "lstAsioInputs", {263, 120, 242, 241});
  lstAsioOutputs = child<ListBox>(this, "lstAsioOutputs", {510, 120, 243, 241});

  reLog = eventLog(this, "reLog");

  NameForReaders();

  // Ten ticks a second once started. The constructor starts it after connecting the events, so it
  // is only prepared here.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(text("Timer1"));
  Timer1->setInterval(100);
}

// Needs the controls to exist, so it runs after CreateControls. The array is the Tab sequence
// itself: 14 controls make 13 linked pairs, and a new control goes in at its place in the row
// without any count to adjust.
void TForm1::SetTabOrder() {
  QWidget *const order[] = {
      btnStart,       btnStop,  lstAsioDevices, btnAsioPanel, lstAsioInputs,
      lstAsioOutputs, reLog,    cbInputAsMono,  pbLevelLeft,  pbLevelRight,
      btnMeasure,     btnSweep, btnRefresh,     btnQuality};
  for (size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
}

void TForm1::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // A resize event may come before CreateControls has made the log; there is nothing to place
  // then.
  if (!reLog) return;
  const QSize size = event->size();
  // The corner stays fixed and the far edges keep their margins. A form of 1000 by 700 gives a log
  // of 1000 - 16 - 14 = 970 by 700 - 367 - 19 = 314, and the minimum height of 450 leaves 64. The
  // lower bound of 0 keeps a form shorter than 386 from producing a negative height.
  reLog->setGeometry(
      kLogDesignRect.x(), kLogDesignRect.y(),
      qMax(0, size.width() - kLogDesignRect.x() - kLogRightMargin),
      qMax(0, size.height() - kLogDesignRect.y() - kLogBottomMargin));
}

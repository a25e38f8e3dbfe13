// The form's design: every control at its place, with its caption, colours
// and tab order.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include "Colours.h"
#include "EventLog.h"
#include "Lamp.h"
#include "LevelBar.h"
#include "ListBox.h"
#include "fmMain.h"

namespace {

constexpr QSize kClientSize{770, 572};
// reLog follows all four edges of the form.
constexpr QRect kLogDesignRect{16, 367, 740, 186};
// The gap between the log and the form's right edge at the design size: 770 - 16 - 740 = 14
// pixels. resizeEvent keeps it at other sizes.
constexpr int kLogRightMargin =
    kClientSize.width() - kLogDesignRect.x() - kLogDesignRect.width();
// Likewise below the log: 572 - 367 - 186 = 19 pixels.
constexpr int kLogBottomMargin =
    kClientSize.height() - kLogDesignRect.y() - kLogDesignRect.height();

// The size is in pixels, not points, because the controls sit at fixed pixel positions: a point
// size would grow with the screen's DPI and overrun them.
QFont tahoma() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

// Hands back the pointer with its own type, so a control can be created, placed and assigned to
// its member in one expression.
template <typename Widget>
Widget *place(Widget *widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, width, height);
  return widget;
}

QPushButton *button(QWidget *form, const char *caption, QRect rect) {
  auto *b = new QPushButton(QString::fromLatin1(caption), form);
  b->setAutoDefault(false);
  b->setGeometry(rect);
  return b;
}

// A caption sized to its text.
QLabel *label(QWidget *form, const char *caption, int left, int top) {
  auto *l = new QLabel(QString::fromLatin1(caption), form);
  l->move(left, top);
  // Measures the caption in the font inherited from the form, so the form's font has to be set
  // before any label is made.
  l->adjustSize();
  return l;
}

// A fixed-size figure: aqua on black, centred.
QLabel *valueLabel(QWidget *form, const char *caption, QRect rect,
                   Qt::Alignment verticalAlignment) {
  auto *l = new QLabel(QString::fromLatin1(caption), form);
  l->setGeometry(rect);
  l->setAlignment(Qt::AlignHCenter | verticalAlignment);
  // A child widget does not paint its Window colour by default; without this the black set below
  // would not show.
  l->setAutoFillBackground(true);
  QPalette palette = l->palette();
  palette.setColor(QPalette::Window, clBlack);
  palette.setColor(QPalette::WindowText, clAqua);
  l->setPalette(palette);
  l->setFont(tahoma());
  return l;
}

Lamp *lamp(QWidget *form, int left, int top) {
  return place(new Lamp(form), left, top, 17, 17);
}

ListBox *listBox(QWidget *form, QRect rect) {
  auto *list = new ListBox(form);
  list->setGeometry(rect);
  return list;
}

EventLog *eventLog(QWidget *form) {
  auto *log = new EventLog(form);
  log->setGeometry(kLogDesignRect);
  log->setFrameShape(QFrame::NoFrame);
  // A scroll bar that is there from the start keeps the text width the same when the log outgrows
  // its height.
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves the focus on along the chain of SetTabOrder instead of going to the text.
  log->setTabChangesFocus(true);
  log->setFont(tahoma());
  QPalette palette = log->palette();
  palette.setColor(QPalette::Base, clBlack);
  palette.setColor(QPalette::Text, clWindowText);
  log->setPalette(palette);
  return log;
}

}  // namespace

// Builds the controls as children of the form, which therefore deletes them. The form's font comes
// first because the labels size themselves by it. SetTabOrder needs the controls made here, so it
// can only run afterwards.
void TForm1::CreateControls() {
  setWindowTitle(QStringLiteral("Quorvel"));
  setFont(tahoma());
  QPalette formPalette = palette();
  formPalette.setColor(QPalette::Window, clBtnFace);
  setPalette(formPalette);
  setAutoFillBackground(true);
  resize(kClientSize);

  btnStart = button(this, "Start", {16, 16, 75, 25});
  btnStop = button(this, "Stop", {97, 16, 75, 25});
  btnAsioPanel = button(this, "ASIO panel control", {192, 16, 121, 25});

  shBass = lamp(this, 352, 16);
  Label1 = label(this, "Bass", 376, 18);
  shBassAsio = lamp(this, 352, 35);
  Label2 = label(this, "Bass ASIO", 376, 37);
  shBassAsioStarted = lamp(this, 352, 54);
  Label3 = label(this, "Bass ASIO Started", 376, 56);
  cbInputAsMono = place(new QCheckBox(QStringLiteral("Input as Mono"), this),
                        352, 77, 121, 17);

  Label7 = label(this, "Input latency : ", 520, 18);
  lblLatencyInput = valueLabel(this, "0 ms", {608, 18, 73, 15}, Qt::AlignTop);
  Label8 = label(this, "Output latency : ", 520, 37);
  lblLatencyOutput = valueLabel(this, "0 ms", {608, 37, 73, 15}, Qt::AlignTop);
  Label10 = label(this, "Total latency : ", 520, 56);
  lblLatencyTotal = valueLabel(this, "0 ms", {608, 56, 73, 15}, Qt::AlignTop);
  Label9 = label(this, "Buffer size :", 520, 75);
  lblBufSize = valueLabel(this, "0 ms", {608, 75, 73, 15}, Qt::AlignTop);

  Label11 = label(this, "L", 16, 56);
  Label12 = label(this, "R", 16, 75);
  pbLevelLeft = place(new LevelBar(this), 29, 56, 213, 15);
  pbLevelRight = place(new LevelBar(this), 29, 74, 213, 15);
  lblLevelLeft = valueLabel(this, "0", {248, 56, 65, 15}, Qt::AlignVCenter);
  lblLevelRight = valueLabel(this, "0", {248, 74, 65, 15}, Qt::AlignVCenter);

  Label4 = label(this, "ASIO devices", 16, 101);
  Label5 = label(this, "Inputs", 263, 101);
  Label6 = label(this, "Outputs", 510, 101);
  // The lists end at 120 + 241 = 361, six pixels above the log. They keep their size when the form
  // is resized; only the log stretches.
  lstAsioDevices = listBox(this, {16, 120, 241, 241});
  lstAsioInputs = listBox(this, {263, 120, 242, 241});
  lstAsioOutputs = listBox(this, {510, 120, 243, 241});

  reLog = eventLog(this);

  // Only the interval is set here, ten ticks a second; the timer is neither connected nor started
  // in this method.
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
}

// Tab order otherwise follows creation order, which differs: btnAsioPanel is made third but comes
// after lstAsioDevices here.
void TForm1::SetTabOrder() {
  QWidget *const order[] = {
      btnStart,       btnStop, lstAsioDevices, btnAsioPanel, lstAsioInputs,
      lstAsioOutputs, reLog,   cbInputAsMono,  pbLevelLeft,  pbLevelRight};
  // Links each control to the one before it, so the loop starts at 1. Working from front to back
  // matters, as each call places its second widget right after its first.
  for (size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
}

void TForm1::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The form gets its size in CreateControls before the log is made, so a resize may find no log
  // to move.
  if (!reLog) return;
  const QSize size = event->size();
  // The top left corner stays put and the size follows the form: 800 x 600 gives 800 - 16 - 14 =
  // 770 by 600 - 367 - 19 = 214. A form less than 386 high would give a negative height, which
  // qMax holds at 0.
  reLog->setGeometry(
      kLogDesignRect.x(), kLogDesignRect.y(),
      qMax(0, size.width() - kLogDesignRect.x() - kLogRightMargin),
      qMax(0, size.height() - kLogDesignRect.y() - kLogBottomMargin));
}

/*
 * Compares the screen area with the form's minimum size once, at construction, and chooses how the
 * form is shown. Either the form is resized to fit, or a scrolling frame becomes its parent;
 * window() and show() then work on whichever one is on top. The frame holds the form without being
 * its real owner, so the destructor hands it back.
 */
#include "MainWindowOnScreen.h"

#include <QScreen>
#include <QScrollArea>

#include "ScreenFit.h"
#include "fmMain.h"

MainWindowOnScreen::MainWindowOnScreen(TForm1 &form) : form_(form) {
  const QSize available = availableClientSize(form_);
  const QSize minimum = form_.minimumSize();
  if (available.isEmpty() || (available.width() >= minimum.width() &&
                              available.height() >= minimum.height())) {
    resizeWithinScreen(form_, form_.size());
    return;
  }
  frame_ = std::make_unique<QScrollArea>();
  frame_->setObjectName(QStringLiteral("mainWindowFrame"));
  frame_->setWindowTitle(form_.windowTitle());
  // What the form says in its title (what it waits for) shows in the frame's.
  QObject::connect(&form_, &QWidget::windowTitleChanged, frame_.get(),
                   &QWidget::setWindowTitle);
  frame_->setWindowIcon(form_.windowIcon());
  frame_->setFrameShape(QFrame::NoFrame);
  // The form stretches with the frame but never below its own minimum; from there on the scroll
  // bars appear.
  frame_->setWidgetResizable(true);
  frame_->setWidget(&form_);
  frame_->resize(available);
}

MainWindowOnScreen::~MainWindowOnScreen() {
  // The scroll area deletes the widget it holds, so a form still inside is taken out first. If the
  // form was destroyed earlier, widget() no longer returns it and form_ is not touched.
  if (frame_ && frame_->widget() == &form_) {
    frame_->takeWidget();
    form_.setParent(nullptr);
  }
}

QWidget &MainWindowOnScreen::window() {
  return frame_ ? *frame_ : static_cast<QWidget &>(form_);
}

void MainWindowOnScreen::show() {
  QWidget &shown = window();
  if (const QScreen *screen = shown.screen()) {
    const QRect available = screen->availableGeometry();
    QRect frame = shown.frameGeometry();
    frame.moveCenter(available.center());
    shown.move(qMax(frame.left(), available.left()),
               qMax(frame.top(), available.top()));
  }
  shown.show();
  // The frame is known now.
  moveIntoScreen(shown);
}

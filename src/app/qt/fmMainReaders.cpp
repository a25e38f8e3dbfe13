// What a screen reader reads of the window: each list and bar under its
// caption, each lamp with its state in words, each figure with its caption.
#include <QLabel>

#include "AccessibleCaptions.h"
#include "EventLog.h"
#include "Lamp.h"
#include "LevelBar.h"
#include "ListBox.h"
#include "fmMain.h"

void TForm1::NameForReaders() {
  // What a screen reader reads: each control under its caption, each lamp
  // with its state, each figure with its caption.
  shBass->setCaption(Label1->text());
  shBassAsio->setCaption(Label2->text());
  shBassAsioStarted->setCaption(Label3->text());
  lstAsioDevices->setAccessibleName(Label4->text());
  lstAsioInputs->setAccessibleName(Label5->text());
  lstAsioOutputs->setAccessibleName(Label6->text());
  Label4->setBuddy(lstAsioDevices);
  Label5->setBuddy(lstAsioInputs);
  Label6->setBuddy(lstAsioOutputs);
  pbLevelLeft->setAccessibleName(QStringLiteral("Level L"));
  pbLevelRight->setAccessibleName(QStringLiteral("Level R"));
  Label11->setBuddy(pbLevelLeft);
  Label12->setBuddy(pbLevelRight);
  readFigureUnderCaption(lblLevelLeft, QStringLiteral("Level L"));
  readFigureUnderCaption(lblLevelRight, QStringLiteral("Level R"));
  readFigureUnderCaption(lblLatencyInput, QStringLiteral("Input latency"),
                         Label7);
  readFigureUnderCaption(lblLatencyOutput, QStringLiteral("Output latency"),
                         Label8);
  readFigureUnderCaption(lblLatencyTotal, QStringLiteral("Total latency"),
                         Label10);
  readFigureUnderCaption(lblBufSize, QStringLiteral("Buffer size"), Label9);
  readFigureUnderCaption(lblMeasured, QStringLiteral("Measured"), Label13);
  reLog->setAccessibleName(QStringLiteral("Event log"));
}

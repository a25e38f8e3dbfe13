// Return and Enter press the focused button, as Space does: what a Windows
// user expects of any button, where Qt leaves them to a dialog's default
// button only.
#pragma once

class QAbstractButton;

void pressOnReturn(QAbstractButton *button);

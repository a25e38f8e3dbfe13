// The application's icon, compiled into the program: looking it up in the
// icon themes costs several milliseconds of every start-up (the theme
// indexes are read), and finds nothing where the package is not installed.
#pragma once

#include <QIcon>

QIcon applicationIcon();

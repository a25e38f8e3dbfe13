// The application's icon, compiled into the program as pixels: looking it
// up in the icon themes costs several milliseconds of every start-up (the
// theme indexes are read) and finds nothing where the package is not
// installed; decoding an image file makes Qt search its image-format
// plug-ins first, a few milliseconds more.
#pragma once

#include <QIcon>

QIcon applicationIcon();

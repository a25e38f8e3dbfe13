// A driver setting applied before the device starts, as --set ID=VALUE names
// it.
#pragma once

#include <QByteArray>

namespace quorvel::probe {

struct SettingAssignment {
  QByteArray id;
  QByteArray value;
};

}  // namespace quorvel::probe

// The list command's output: text or JSON.
#pragma once

#include <QByteArray>
#include <vector>

#include "DeviceCatalog.h"

namespace quorvel::probe {

QByteArray listText(const std::vector<DeviceFacts> &devices);
QByteArray listJson(const std::vector<DeviceFacts> &devices);

}  // namespace quorvel::probe

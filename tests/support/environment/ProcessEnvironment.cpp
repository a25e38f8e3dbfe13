/*
 * Changes environment variables through Qt or the C library, as one macro selects at compile time.
 */
#include "ProcessEnvironment.h"

#include <cstdlib>

#ifdef QUORVEL_ENVIRONMENT_THROUGH_QT
#include <QByteArray>
#include <QtGlobal>
#endif

namespace quorvel::testing {

void setEnvironment(const char *name, const char *value) {
#ifdef QUORVEL_ENVIRONMENT_THROUGH_QT
  qputenv(name, QByteArray(value));
#else
  // The 1 replaces an existing value, as qputenv does.
  setenv(name, value, 1);
#endif
}

void clearEnvironment(const char *name) {
#ifdef QUORVEL_ENVIRONMENT_THROUGH_QT
  qunsetenv(name);
#else
  unsetenv(name);
#endif
}

}  // namespace quorvel::testing

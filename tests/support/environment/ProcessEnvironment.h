// Setting and clearing this process's environment from a test while other
// threads may read it. glibc's setenv may move the table a concurrent
// getenv walks; Qt's own readers (QtTest's watchdog among them) hold Qt's
// environment lock, so where Qt is linked the changes take that lock too.
#pragma once

namespace quorvel::testing {

void setEnvironment(const char *name, const char *value);
void clearEnvironment(const char *name);

}  // namespace quorvel::testing

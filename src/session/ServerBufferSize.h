// A device that runs only at the size its server is set to (JACK), whose
// "buffer-size" setting sets the server: for a sweep, the sizes that
// setting offers, set one at a time, and the size the server had set back
// at the end, however the sweep ended.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "DeviceCatalog.h"
#include "LatencyResults.h"

namespace quorvel::probe {

// How long a server may take to run at a size once it has taken it.
inline constexpr std::chrono::milliseconds kServerSizeDeadline{2000};
// How long setting the size back is tried again, a server that stopped
// answering included (it may be let go on: a debugger, a thawed process).
inline constexpr std::chrono::milliseconds kRestoreDeadline{2000};

// Of the device initialised now: the sizes its "buffer-size" setting sets
// the server to, when it runs at the one size `range` gives and the setting
// can set that one back; otherwise none.
std::vector<int> serverSizesOf(const BufferRange &range);

class ServerBufferSize {
 public:
  // The device initialised now, as `facts` read it.
  explicit ServerBufferSize(const DeviceFacts &facts);
  // Sets the size found back if restore() was not called.
  ~ServerBufferSize();
  ServerBufferSize(const ServerBufferSize &) = delete;
  ServerBufferSize &operator=(const ServerBufferSize &) = delete;

  // False for a device that chooses among sizes itself, one without the
  // setting, or one whose server runs at a size the setting cannot set back.
  bool available() const { return !sizes_.empty(); }
  const std::vector<int> &sizes() const { return sizes_; }
  int original() const { return original_; }

  // Sets the server to `frames` and waits, within kServerSizeDeadline, until
  // the device runs at it. False with the reason; `serverLost` then says
  // whether the server no longer answers (no further size is worth trying).
  bool set(int frames, std::string *error, bool *serverLost);
  // Sets the size found back, if any other was set. A device the host gave
  // up on (its server stopped answering) is opened again for it, and both
  // are tried again until kRestoreDeadline has passed.
  ServerSizeChange restore();

 private:
  bool setNow(int frames, std::string *error, bool *serverLost);
  // The device initialised again, if the host gave it up; false if not.
  bool reopened();

  std::vector<int> sizes_;
  int device_ = -1;  // the device's index, to open it again
  int original_ = 0;
  int lastAsked_ = 0;  // the size set last
  bool changed_ = false;
  std::optional<ServerSizeChange> restored_;
};

}  // namespace quorvel::probe

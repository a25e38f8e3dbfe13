#include "ListingRemark.h"

#include <atomic>
#include <mutex>
#include <set>

namespace quorvel::bassasio {

namespace {
// Discovery may run on a thread of its own.
std::atomic<const char *> lastRemark{nullptr};
std::mutex keptMutex;
std::set<std::string> kept;  // under keptMutex; nodes never move
}  // namespace

const char *keptRemark(const std::string &text) {
  std::lock_guard lock(keptMutex);
  return kept.insert(text).first->c_str();
}

void remarkOnListing(const char *remark) noexcept { lastRemark.store(remark); }

const char *takeListingRemark() noexcept {
  return lastRemark.exchange(nullptr);
}

}  // namespace quorvel::bassasio

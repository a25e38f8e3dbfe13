#include "ListingRemark.h"

#include <atomic>

namespace quorvel::bassasio {

namespace {
// Discovery may run on a thread of its own.
std::atomic<const char *> lastRemark{nullptr};
}  // namespace

void remarkOnListing(const char *remark) noexcept { lastRemark.store(remark); }

const char *takeListingRemark() noexcept {
  return lastRemark.exchange(nullptr);
}

}  // namespace quorvel::bassasio

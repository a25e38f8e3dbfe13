// Why a kind of device that could be there is not listed ("JACK server name
// too long"), told by a driver's discovery for the host to pass on: an
// empty list alone does not say whether there is nothing or something
// unusable.
#pragma once

#include <string>

namespace quorvel::bassasio {

// From a discovery; `remark` has static storage duration. The last one of
// a listing is kept.
void remarkOnListing(const char *remark) noexcept;
// The remark made since the last call, or null; forgets it.
const char *takeListingRemark() noexcept;
// `text` kept for the life of the process, for a remark whose words vary
// (the name it is about); the same text is kept once.
const char *keptRemark(const std::string &text);

}  // namespace quorvel::bassasio

// The settings values the user stored per driver type, as the host hands
// them to discovery: read-only. A driver that needs a value while listing
// (which PCMs to offer) reads it here; what the user applies later reaches
// the driver through applySetting(), and storing it is the host's business.
#pragma once

#include <optional>
#include <string>

namespace quorvel::bassasio {

class StoredSettings {
 public:
  // The value stored for setting `id` of driver type `type`, if any.
  virtual std::optional<std::string> get(const std::string &type,
                                         const std::string &id) const = 0;

 protected:
  ~StoredSettings() = default;
};

namespace detail {
class NothingStored final : public StoredSettings {
 public:
  std::optional<std::string> get(const std::string &,
                                 const std::string &) const override {
    return std::nullopt;
  }
};
inline constinit const NothingStored nothingStored;
}  // namespace detail

// For discovery without a host (the drivers' own tests): nothing stored.
inline const StoredSettings &nothingStored() { return detail::nothingStored; }

}  // namespace quorvel::bassasio

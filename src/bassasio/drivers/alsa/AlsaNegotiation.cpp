/*
 * Decides format, period sizes, channel count and channel names from plain numbers and predicates,
 * keeping no state between calls. Period sizes take the most work: offeredPeriodSizes finds a
 * minimum the device accepts, looks for a grid above it, trims the maximum onto that grid and lets
 * snap place the preferred size.
 */
#include "AlsaNegotiation.h"

#include <algorithm>

namespace quorvel::bassasio::alsa {

std::optional<HardwareFormat> chooseFormat(std::optional<HardwareFormat> chosen,
                                           const FormatTest &accepts) {
  if (chosen && accepts(*chosen)) return chosen;
  for (HardwareFormat format : kFormatPreference)
    if (accepts(format)) return format;
  return std::nullopt;
}

std::optional<HardwareFormat> formatFromName(const std::string &name) {
  for (HardwareFormat format : kFormatPreference)
    if (name == hardwareFormatName(format)) return format;
  return std::nullopt;
}

namespace {

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The first two sizes above the minimum must be taken for a step to count.
bool acceptsStep(int minimum, int maximum, int step,
                 const PeriodTest &accepts) {
  if (minimum + step > maximum) return false;
  if (!accepts(minimum + step)) return false;
  return minimum + 2 * step > maximum || accepts(minimum + 2 * step);
}

// Rounds down onto the grid. Powers of two from 64 with 300 wanted give 256; steps of 16 from 48
// with 300 wanted give 288.
int snap(const BufferSizes &sizes, int wanted) {
  wanted = std::clamp(wanted, sizes.minimum, sizes.maximum);
  if (sizes.granularity == -1) {
    int size = sizes.minimum;
    while (size * 2 <= wanted) size *= 2;
    return size;
  }
  if (sizes.granularity <= 0) return sizes.minimum;
  return sizes.minimum +
         (wanted - sizes.minimum) / sizes.granularity * sizes.granularity;
}

}  // namespace

BufferSizes offeredPeriodSizes(int minimum, int maximum, int wanted,
                               const PeriodTest &accepts) {
  if (minimum <= 0 || maximum < minimum) return {};
  // Bounds between integers (or a device that rounds) may put the smallest
  // size the device takes exactly a little above the one it reports.
  constexpr int kSearch = 64;
  // A reported minimum of 45 on a device that takes multiples of 16 moves up to 48 in three tries.
  for (int tries = 0; minimum <= maximum && !accepts(minimum); ++tries) {
    if (tries == kSearch) return {};
    ++minimum;
  }
  if (minimum > maximum) return {};
  BufferSizes sizes{minimum, maximum, minimum, 0};
  if (maximum > minimum) {
    // Doubling from 1 finds the finest accepted step first. For multiples of 16 between 48 and
    // 1000, steps 1 to 8 fail and 16 passes with 64 and 80; the maximum then becomes 992.
    for (int step = 1; step <= minimum && step <= maximum - minimum;
         step *= 2) {
      if (acceptsStep(minimum, maximum, step, accepts)) {
        sizes.granularity = step;
        break;
      }
    }
    if (sizes.granularity == 0 && isPowerOfTwo(minimum) &&
        accepts(minimum * 2)) {
      sizes.granularity = -1;
      // The largest power of two within the maximum.
      int largest = minimum;
      while (largest * 2 <= maximum) largest *= 2;
      sizes.maximum = largest;
    }
    // No grid was found, so the minimum is the one size offered.
    if (sizes.granularity == 0) sizes.maximum = minimum;
    if (sizes.granularity > 0)
      sizes.maximum =
          minimum + (maximum - minimum) / sizes.granularity * sizes.granularity;
  }
  sizes.preferred = snap(sizes, wanted);
  return sizes;
}

int channelsFromRange(int minimum, int maximum) {
  constexpr int kLargestCard = 64;
  if (maximum <= kLargestCard) return maximum;
  // A range of 1 to 10000 gives 2, while 4 to 10000 gives 4, as two would be below the minimum.
  return std::clamp(2, minimum, maximum);
}

std::vector<std::string> channelNames(Direction direction, int channels,
                                      const std::vector<std::string> &map) {
  std::vector<std::string> names;
  // One unnamed position rejects the whole map, so mapped and numbered names never mix.
  if (int(map.size()) == channels &&
      std::none_of(map.begin(), map.end(),
                   [](const std::string &n) { return n.empty(); })) {
    names = map;
    return names;
  }
  const char *prefix = direction == Direction::input ? "Capture " : "Playback ";
  for (int c = 1; c <= channels; ++c)
    names.push_back(prefix + std::to_string(c));
  return names;
}

}  // namespace quorvel::bassasio::alsa

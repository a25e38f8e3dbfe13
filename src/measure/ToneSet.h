// The tones of the round-trip signal, as whole phase steps per frame (of
// 65,536 per cycle), so they scale with the sample rate.
//
// The fine tone at fs/16 gives the delay modulo 16 frames. Weak tone j
// (1..12) advances c * 2^(12-j) steps per frame for an odd c: over 16 * 2^j
// frames it turns a whole number of cycles, over half of that a whole number
// and a half. Once the delay is known modulo 16 * 2^(j-1), its phase is
// therefore either as predicted or half a cycle off, which is digit j of the
// count of 16-frame windows. Twelve digits make 65,536 frames unambiguous.
// The odd factors keep every tone 800 to 2,800 Hz at 48 kHz and at least
// 100 Hz from any other, far from DC and mains hum, and far enough apart for
// the 2 Hz filters.
#pragma once

#include <array>
#include <cstdint>

namespace quorvel::measure {

inline constexpr int kDigits = 12;
inline constexpr int kTones = kDigits + 1;  // index 0 is the fine tone
inline constexpr std::uint32_t kFineSteps = 4096;
inline constexpr double kFinePeriodFrames = 16.0;
inline constexpr double kUnambiguousFrames = 65536.0;

inline constexpr std::array<std::uint32_t, kTones> kToneSteps = {
    kFineSteps, 2048, 3072, 1536, 1792, 2688, 2496,
    3296,       3728, 1352, 2300, 3462, 1205};

inline constexpr double kFineAmplitude = 0.2;
inline constexpr double kWeakAmplitude = 0.01;

constexpr double toneAmplitude(int tone) {
  return tone == 0 ? kFineAmplitude : kWeakAmplitude;
}

}  // namespace quorvel::measure

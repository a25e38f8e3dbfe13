/*
 * Builds the input names, with the tone frequency worked out from the sample rate.
 */
#include "VirtualFigures.h"

#include "SettingText.h"

namespace quorvel::bassasio::virtual_device {

std::string inputName(int channel, int sampleRate) {
  // Four decimals hold the frequency exactly at each listed rate: 44100 / 64 is 689.0625.
  const std::string tone =
      "Tone " + drivers::formatDecimal(toneFrequencyHz(sampleRate), 4) + " Hz ";
  switch (channel) {
    case kQuietToneInput:
      // The levels in these texts are typed out, so they must change together with the constants
      // in the header.
      return tone + "-20 dBFS";
    case kLoudToneInput:
      return tone + "-12 dBFS";
    case kNoiseInput:
      return "Noise -30 dBFS";
    case kSilenceInput:
      return "Silence";
    case kLoopbackOut1Input:
      return "Loopback Out 1";
    default:
      return "Loopback Out 2";
  }
}

}  // namespace quorvel::bassasio::virtual_device

// Interleaved frames in and out of a PCM, by mmap or read/write as it was
// set up.
#pragma once

#include <alsa/asoundlib.h>

namespace quorvel::bassasio::alsa {

inline snd_pcm_sframes_t readFrames(snd_pcm_t *pcm, bool mmap, void *buffer,
                                    snd_pcm_uframes_t frames) noexcept {
  return mmap ? snd_pcm_mmap_readi(pcm, buffer, frames)
              : snd_pcm_readi(pcm, buffer, frames);
}

inline snd_pcm_sframes_t writeFrames(snd_pcm_t *pcm, bool mmap,
                                     const void *buffer,
                                     snd_pcm_uframes_t frames) noexcept {
  return mmap ? snd_pcm_mmap_writei(pcm, buffer, frames)
              : snd_pcm_writei(pcm, buffer, frames);
}

}  // namespace quorvel::bassasio::alsa

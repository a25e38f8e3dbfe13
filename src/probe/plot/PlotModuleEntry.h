// What the probe's plot module offers, by name: the probe finds the entry
// with dlsym, so both sides take its name and type from here. The model
// crosses as it is: the module is built with the probe, never apart.
#pragma once

#include <string>

#include "Plot.h"

namespace quorvel::probe {

// The plot encoded as an image file of `format` ("png", "jpg", "bmp") into
// `bytes`; false, with the reason, when it cannot be.
using EncodePlotEntry = bool (*)(const plot::Plot *plot, const char *format,
                                 std::string *bytes, std::string *error);

// Versioned, so that a module of another build is refused by name rather
// than called with a model it reads otherwise.
inline constexpr char kEncodePlotEntryName[] = "quorvel_probe_encode_plot_1";

}  // namespace quorvel::probe

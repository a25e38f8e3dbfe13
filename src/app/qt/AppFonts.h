// The design's font: "Tahoma" resolves to the free Tahoma of Wine's font set
// when it is installed, so captions keep the widths they were laid out for.
#pragma once

// Call once a QGuiApplication exists.
void registerDesignFonts();

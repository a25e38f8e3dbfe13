// The window's named colours, with the RGB values the design gives them.
#pragma once

#include <QColor>

inline constexpr QColor clSilver{0xC0, 0xC0, 0xC0};
inline constexpr QColor clLime{0x00, 0xFF, 0x00};
inline constexpr QColor clRed{0xFF, 0x00, 0x00};
inline constexpr QColor clYellow{0xFF, 0xFF, 0x00};
inline constexpr QColor clBlack{0x00, 0x00, 0x00};
inline constexpr QColor clAqua{0x00, 0xFF, 0xFF};
// The face colour of buttons and dialogs on the desktop the design was drawn
// on.
inline constexpr QColor clBtnFace{0xF0, 0xF0, 0xF0};
inline constexpr QColor clWindowText{0x00, 0x00, 0x00};

// What a screen reader reads for a figure: its caption with the figure
// ("Input latency: 12.000 ms"), kept current as the figure changes, and the
// caption linked to it as its label.
#pragma once

class QLabel;
class QString;

// `caption` is the name the figure is read under; `captionLabel`, when
// given, is the label shown beside it.
void readFigureUnderCaption(QLabel *figure, const QString &caption,
                            QLabel *captionLabel = nullptr);

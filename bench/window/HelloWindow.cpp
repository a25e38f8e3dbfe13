// The least a Qt Widgets program does to show a window: the floor the
// window benchmark holds Quorvel's start-up and idle cost against. With
// --timer-ms N it also runs an empty timer every N ms, the floor of a
// window that refreshes a display on a clock.
#include <QApplication>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <cstring>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Hello, world"));
  label.show();
  QTimer timer;
  if (argc == 3 && std::strcmp(argv[1], "--timer-ms") == 0) {
    timer.setInterval(QString::fromLocal8Bit(argv[2]).toInt());
    QObject::connect(&timer, &QTimer::timeout, [] {});
    timer.start();
  }
  return app.exec();
}

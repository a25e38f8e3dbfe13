// The least a Qt Widgets program does to show a window: the floor the
// window benchmark holds Quorvel's start-up and idle cost against.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Hello, world"));
  label.show();
  return app.exec();
}

// Developer tool: saves a picture of the whole X screen.
//   lp_screen_grab <file.png> [delay ms]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdlib>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) return 2;
  if (argc > 2) QThread::msleep(static_cast<unsigned long>(std::atoi(argv[2])));
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 3;
  return screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1])) ? 0 : 4;
}

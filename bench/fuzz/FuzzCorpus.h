// What the picture fuzz targets share at their start: the Qt application
// their image readers need, and the first corpus folder named on the
// command line seeded when it is empty.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace fuzzcorpus {

using Seeds = std::vector<std::pair<const char*, std::string>>;

// Writes each seed into folder, as a file of its name.
inline void Write(const QString& folder, const Seeds& seeds) {
  for (const auto& seed : seeds) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(seed.first));
    if (file.open(QIODevice::WriteOnly)) file.write(seed.second.data(), static_cast<qint64>(seed.second.size()));
  }
}

// The application, named name (a string that lives as long as the process).
inline void StartQt(char* name) {
  static int qtArgc = 1;
  static char* qtArgv[] = {name, nullptr};
  new QCoreApplication(qtArgc, qtArgv);
}

// The first folder among the arguments (the corpus): seed fills it when
// it is empty.
inline void SeedWhenEmpty(int argc, char** argv, void (*seed)(const QString&)) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    const QDir corpus(QString::fromLocal8Bit(argv[i]));
    if (corpus.exists() && corpus.entryList(QDir::Files).isEmpty()) seed(corpus.path());
    break;
  }
}

}  // namespace fuzzcorpus

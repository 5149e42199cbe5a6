// The anchor of the cold-start benchmark that runs what the program's start
// runs in the page: the installed editor page with its scripts, the page
// tests' fake program standing in for the program. It links Qt, and for
// the open minizip, only.
// Usage: EditorAnchor <editor/index.html> <folder of fake-program.js>
// <bundle>... (the editor's bundles in load order); exits 0 at the editor's
// 14105 once it shows its current page, 4 when it stopped without, 3 when
// nothing came within two minutes. With LOOMSTEAD_BENCH_OPEN_FILE naming a
// project file, the start is followed by an open of it (BareView.h): the
// file read, its project.json inflated and handed to the page as its text
// stands, inside the open's time, and the resident size at its end is
// reported as the program's open reports it; the process ends after it (5:
// the file held no project.json).
#include "BareView.h"
#include "PeakMeter.h"

#include <unzip.h>

#include <string>

namespace {

// The text of project.json in the archive at path; empty when there is
// none.
QString ProjectText(const QString& path) {
  unzFile zip = unzOpen64(path.toLocal8Bit().constData());
  if (!zip) return QString();
  std::string text;
  unz_file_info64 info;
  if (unzLocateFile(zip, "project.json", 1) == UNZ_OK &&
      unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
      unzOpenCurrentFile(zip) == UNZ_OK) {
    text.resize(static_cast<size_t>(info.uncompressed_size));
    const int read = text.empty() ? 0 : unzReadCurrentFile(zip, &text[0], static_cast<unsigned>(text.size()));
    if (unzCloseCurrentFile(zip) != UNZ_OK || read != static_cast<int>(text.size())) text.clear();
  }
  unzClose(zip);
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  QStringList bundles;
  for (int i = 3; i < argc; ++i) bundles << QString::fromLocal8Bit(argv[i]);
  const QString file = qEnvironmentVariable("LOOMSTEAD_BENCH_OPEN_FILE");
  std::function<QString()> open;
  if (!file.isEmpty())
    open = [file] {
      const QString text = ProjectText(file);
      if (text.isEmpty()) _exit(5);
      return text;
    };
  return bareview::ShowEditorUntilStarted(argc, argv, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                          bundles, 120000, open,
                                          [] { return QString::fromStdString(PeakMeter::ResidentFields()); });
}

// The anchor of the cold-start benchmark that runs what the program's start
// runs in the page: the installed editor page with its scripts, the page
// tests' fake program standing in for the program. It links Qt only.
// Usage: EditorAnchor <editor/index.html> <folder of fake-program.js>
// <bundle>... (the editor's bundles in load order); exits 0 at the editor's
// 14105 once it shows its current page, 4 when it stopped without, 3 when
// nothing came within two minutes. With LOOMSTEAD_BENCH_OPEN_MODEL naming a
// file of a model's text, the start is followed by an open of that model
// (BareView.h), and the process ends after it.
#include "BareView.h"

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  QStringList bundles;
  for (int i = 3; i < argc; ++i) bundles << QString::fromLocal8Bit(argv[i]);
  return bareview::ShowEditorUntilStarted(argc, argv, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                          bundles, 120000, qEnvironmentVariable("LOOMSTEAD_BENCH_OPEN_MODEL"));
}

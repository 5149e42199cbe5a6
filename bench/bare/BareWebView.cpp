// The anchor of the cold-start benchmark: the smallest program that shows a
// page in QtWebKit. It links Qt only, so its start is what any QtWebKit
// window costs. Usage: BareWebView <page.html>; exits 0 once the page has
// loaded, 3 when it did not within a minute.
#include "BareView.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  return bareview::ShowUntilLoaded(argc, argv, QString::fromLocal8Bit(argv[1]), 60000);
}

// libFuzzer target over the copy maker's decode of one picture: any bytes
// handed to PictureCopy::ForEngine end in a copy or a box, within the decode
// budget, without a crash (run under AddressSanitizer). Built only by a
// compiler with libFuzzer (bench/README.md); never run in CI.
#include "pictures/PictureCopy.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Qt's image readers find their plugins through the application.
  static int argc = 1;
  static char name[] = "PictureCopyFuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  const PictureCopy::Result result = PictureCopy::ForEngine(bytes, 1920, QStringLiteral("fuzzed"));
  // Every picture is answered: a copy of a screenful at most, or a box.
  if (result.bytes.isEmpty() || result.contentType.isEmpty()) std::abort();
  return 0;
}

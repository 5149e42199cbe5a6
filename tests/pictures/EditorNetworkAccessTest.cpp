// The views' network access as the gate of every picture: what a load by
// each route gets (a file, an address under the canvas's inline scheme, an
// address on the network served by the HTTP stand-in on 127.0.0.1): a
// picture is answered with the program's copy, or a box when none can be
// made; what is no picture passes as it is; a download stops once it has
// passed what a picture may be. The engine once got each picture's own
// bytes, whatever their route.

#include "EditorNetworkAccess.h"
#include "EngineMemory.h"
#include "PhotoCopies.h"
#include "QtTestApp.h"
#include "TestEnv.h"
#include "TestServers.h"
#include "core/ProjectImages.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/PeakMeter.h"
#include "tests/common/PictureBytes.h"

#include <QBuffer>
#include <zlib.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBound = 400;

std::string Png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(30, 120, 200));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out.toStdString();
}

struct Answer {
  bool failed = false;
  QByteArray bytes;
  QString type;
  QByteArray coding;  // its Content-Encoding
};

Answer Load(QNetworkAccessManager& access, const QUrl& url) {
  std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(url)));
  EXPECT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); })) << url.toString().left(80).toStdString();
  Answer answer;
  answer.failed = reply->error() != QNetworkReply::NoError;
  answer.bytes = reply->readAll();
  answer.type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
  answer.coding = reply->rawHeader("Content-Encoding");
  return answer;
}

TEST(EditorNetworkAccessTest, AnswersEveryPictureWithACopyOrABoxAndPassesTheRest) {
  qttest::App();
  const QString editor = QString::fromStdString(testenv::MakeTempDir("editor"));
  const QString layout = editor + QStringLiteral("/layout");
  QDir().mkpath(layout + QStringLiteral("/images"));
  const std::string photo = Png(1200, 900);
  const std::string css = "body { background: url(images/a.png); }";
  testenv::WriteFile((layout + QStringLiteral("/images/a.png")).toStdString(), photo);
  testenv::WriteFile((layout + QStringLiteral("/photo.jpg.txt")).toStdString(), photo);
  testenv::WriteFile((layout + QStringLiteral("/style.css")).toStdString(), css);
  testenv::WriteFile((layout + QStringLiteral("/huge.png")).toStdString(), heavy::ZeroPng(20000, 20000, 0, 8));
  testenv::WriteFile((editor + QStringLiteral("/mark.png")).toStdString(), photo);

  const std::string dir = testenv::MakeTempDir("http");
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(dir, false));
  testenv::WriteFile(server.Root() + "/net.png", photo);
  testenv::WriteFile(server.Root() + "/net.css", css);
  // A font's bytes, which no coding shrinks.
  std::string font(200 * 1024, '\0');
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<char>((i * 2654435761u) >> 13);
  testenv::WriteFile(server.Root() + "/net.woff", font);
  // Past what a picture may be: a PNG header, then more than the bound.
  testenv::WriteFile(server.Root() + "/endless.png",
                     Png(4, 4) + std::string(ProjectImages::kMaxBytes + (1u << 20), '\0'));
  const auto net = [&](const char* name) { return QUrl(QString::fromStdString(server.BaseUrl() + "/file/" + name)); };
  // Sent coded whatever the request accepts, as some servers do.
  const auto coded = [&](const char* name, const char* coding) {
    return QUrl(QString::fromStdString(server.BaseUrl() + "/gzip/file/" + name + "?coding=" + coding));
  };
  const auto file = [](const QString& path) { return QUrl::fromLocalFile(path); };
  const QUrl inlinePicture(QStringLiteral("loomstead-inline:image/png;base64,") +
                           QString::fromStdString(picturetest::Base64(photo)));
  const QUrl inlineStyle(QStringLiteral("loomstead-inline:text/css,body%20%7B%7D"));
  // A picture's head, then more than a picture may be: only the whole
  // address, taken out off the interface's thread, tells.
  // An SVG under a type that names no picture, its text spread with
  // escaped blanks, so that the address's first characters decode to less
  // than the head its kind is told from.
  std::string spread;
  for (const char c : picturetest::Base64("<?xml version=\"1.0\"?><!--" + std::string(700, 'x') +
                                          "--><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200\" "
                                          "height=\"900\"></svg>"))
    spread += std::string(1, c) + "%20";
  const QUrl inlineSpread(QStringLiteral("loomstead-inline:text/plain;base64,") + QString::fromStdString(spread));
  const QUrl inlinePast(QStringLiteral("loomstead-inline:image/png;base64,") +
                        QString::fromStdString(picturetest::Base64(
                            Png(4, 4) + std::string(ProjectImages::kMaxBytes + (1u << 20), '\0'))));

  struct Case {
    const char* what;
    QUrl url;
    const char* answer;  // "copy", "drawn" (an SVG), "box", "as it is" or "fails"
  } cases[] = {
      {"a picture of the project", file(layout + QStringLiteral("/images/a.png")), "copy"},
      {"a picture under another name", file(layout + QStringLiteral("/photo.jpg.txt")), "copy"},
      {"a picture past the decode budget", file(layout + QStringLiteral("/huge.png")), "box"},
      {"a style sheet", file(layout + QStringLiteral("/style.css")), "as it is"},
      {"a missing file", file(layout + QStringLiteral("/images/none.png")), "fails"},
      {"the editor's own file", file(editor + QStringLiteral("/mark.png")), "as it is"},
      {"an inline picture", inlinePicture, "copy"},
      {"an inline style sheet", inlineStyle, "as it is"},
      {"an inline address of nothing", QUrl(QStringLiteral("loomstead-inline:image/png;base64")), "box"},
      {"an inline picture past what a picture may be", inlinePast, "box"},
      {"an inline SVG whose text starts with blanks", inlineSpread, "drawn"},
      {"a picture on the network", net("net.png"), "copy"},
      {"a style sheet on the network", net("net.css"), "as it is"},
      {"a download past what a picture may be", net("endless.png"), "box"},
      {"a missing address on the network", net("none.png"), "fails"},
      {"a picture on the network sent gzip-coded", coded("net.png", "gzip"), "copy"},
      {"a picture on the network sent x-gzip-coded", coded("net.png", "x-gzip"), "copy"},
      {"a picture on the network sent deflate-coded", coded("net.png", "deflate"), "copy"},
      {"a picture on the network sent as raw deflate", coded("net.png", "rawdeflate"), "copy"},
      {"a style sheet on the network sent gzip-coded", coded("net.css", "gzip"), "as it is"},
      {"a font on the network sent gzip-coded", coded("net.woff", "gzip"), "as it is"},
      {"a font on the network sent deflate-coded", coded("net.woff", "deflate"), "as it is"},
      {"a picture whose gzip ends early", coded("net.png", "cut"), "box"},
      {"a picture in a coding the gate cannot undo", coded("net.png", "br"), "box"},
      {"a style sheet in a coding the gate cannot undo", coded("net.css", "br"), "fails"},
  };
  PhotoCopies copies(layout, kBound);
  EditorNetworkAccess access(&copies, nullptr);
  int copied = 0, boxed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer answer = Load(access, c.url);
    const std::string kind = c.answer;
    EXPECT_EQ(answer.failed, kind == "fails");
    if (kind == "copy") {
      ++copied;
      const QImage copy = QImage::fromData(answer.bytes);
      EXPECT_EQ(copy.size(), PictureCopy::Fit(QSize(1200, 900), kBound));
      EXPECT_EQ(answer.type, QStringLiteral("image/png"));
    } else if (kind == "drawn") {
      ++copied;
      // An SVG's copy: a drawing inside an SVG of the picture's size.
      EXPECT_TRUE(answer.bytes.startsWith("<svg")) << answer.bytes.left(60).toStdString();
      EXPECT_TRUE(answer.bytes.contains("width=\"1200\" height=\"900\"")) << answer.bytes.left(200).toStdString();
      EXPECT_TRUE(answer.bytes.contains("data:image/png;base64,")) << answer.bytes.left(300).toStdString();
      EXPECT_EQ(answer.type, QStringLiteral("image/svg+xml"));
    } else if (kind == "box") {
      ++boxed;
      EXPECT_TRUE(answer.bytes.startsWith("<svg")) << answer.bytes.left(60).toStdString();
      EXPECT_EQ(answer.type, QStringLiteral("image/svg+xml"));
    } else if (kind == "as it is") {
      EXPECT_TRUE(answer.bytes.toStdString() == css || answer.bytes.toStdString() == photo ||
                  answer.bytes.toStdString() == font || answer.bytes == "body {}")
          << answer.bytes.size() << " bytes: " << answer.bytes.left(60).toStdString();
    }
    // Whatever the server's coding, the engine gets the bytes themselves.
    EXPECT_TRUE(answer.coding.isEmpty()) << answer.coding.toStdString();
    EXPECT_EQ(access.answers().copies, copied);
    EXPECT_EQ(access.answers().boxes, boxed);
  }
  server.Stop();
}

// Bytes compressed in a gzip stream, as a .svgz is.
std::string Gzipped(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The canvas shows an SVG as a browser does: one whose root is outside the
// SVG namespace, or a compressed one (.svgz) read from a file, is boxed,
// the box saying why; a compressed one a server sends coded is drawn.
TEST(EditorNetworkAccessTest, AnSvgABrowserRefusesIsBoxedSayingWhy) {
  qttest::App();
  const QString layout = QString::fromStdString(testenv::MakeTempDir("layout"));
  QDir().mkpath(layout + QStringLiteral("/images"));
  const auto svg = [](const std::string& root) {
    return "<?xml version=\"1.0\"?>\n<" + root + " width=\"1200\" height=\"900\"><rect width=\"600\" height=\"450\"/></" +
           root.substr(0, root.find(' ')) + ">";
  };
  const std::string named = svg("svg xmlns=\"http://www.w3.org/2000/svg\"");
  const std::string dir = testenv::MakeTempDir("http");
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(dir, false));
  testenv::WriteFile(server.Root() + "/logo.svg", named);
  const auto put = [&](const char* name, const std::string& bytes) {
    testenv::WriteFile((layout + QLatin1Char('/') + QLatin1String(name)).toStdString(), bytes);
    return QUrl::fromLocalFile(layout + QLatin1Char('/') + QLatin1String(name));
  };
  const char* noNamespace = "not an SVG picture: no SVG namespace";
  const char* compressed = "a compressed SVG (.svgz) is not shown from a file";
  struct Case {
    const char* what;
    QUrl url;
    const char* why;  // "": drawn
  } cases[] = {
      {"an SVG", put("logo.svg", named), ""},
      {"an SVG of a prefixed root", put("prefixed.svg", svg("svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"")), ""},
      {"an SVG without a namespace", put("bare.svg", svg("svg")), noNamespace},
      {"an SVG of another namespace", put("other.svg", svg("svg xmlns=\"http://www.w3.org/1999/xhtml\"")),
       noNamespace},
      {"a prefixed root of the default namespace",
       put("half.svg", svg("svg:svg xmlns=\"http://www.w3.org/2000/svg\"")), noNamespace},
      {"an inline SVG without a namespace",
       QUrl(QStringLiteral("loomstead-inline:image/svg+xml;base64,") +
            QString::fromStdString(picturetest::Base64(svg("svg")))),
       noNamespace},
      {"a compressed SVG from a file", put("logo.svgz", Gzipped(named)), compressed},
      {"a compressed SVG a server sends coded",
       QUrl(QString::fromStdString(server.BaseUrl() + "/gzip/file/logo.svg?coding=gzip")), ""},
  };
  PhotoCopies copies(layout, kBound);
  EditorNetworkAccess access(&copies, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer answer = Load(access, c.url);
    ASSERT_FALSE(answer.failed);
    EXPECT_EQ(answer.type, QStringLiteral("image/svg+xml"));
    if (*c.why) {
      EXPECT_FALSE(answer.bytes.contains("data:image/png;base64,")) << "not drawn";
      EXPECT_TRUE(answer.bytes.contains(c.why)) << answer.bytes.toStdString();
    } else {
      EXPECT_TRUE(answer.bytes.contains("width=\"1200\" height=\"900\"")) << answer.bytes.left(200).toStdString();
      EXPECT_TRUE(answer.bytes.contains("data:image/png;base64,")) << "drawn";
    }
  }
  server.Stop();
}

// A picture the project keeps in its file (its open left it there, past
// what an open may write) was missing from "images", and the canvas showed
// it as missing: the gate reads it from where the project keeps it and
// answers its copy. One the project does not keep still fails as missing;
// bytes that are not the picture's read from there get a box.
TEST(EditorNetworkAccessTest, APictureTheProjectKeepsInItsFileIsReadFromThere) {
  qttest::App();
  const QString layout = QString::fromStdString(testenv::MakeTempDir("kept")) + QStringLiteral("/layout");
  QDir().mkpath(layout + QStringLiteral("/images"));
  const std::string photo = Png(1200, 900);
  const std::string name = picturetest::PictureName(photo, "png");
  const std::string lying = picturetest::PictureName(photo + "x", "png");
  PhotoCopies copies(layout, kBound);
  copies.setKept({[&](const std::string& n) { return n == name || n == lying; },
                  [photo, name](const std::string& n, const std::function<char*(size_t)>& room) {
                    // As the project reads it: only the picture its name stands for.
                    if (n != name) return false;
                    char* into = room(photo.size());
                    std::copy(photo.begin(), photo.end(), into);
                    return true;
                  }});
  EditorNetworkAccess access(&copies, nullptr);
  const auto at = [&](const std::string& n) { return QUrl::fromLocalFile(layout + QStringLiteral("/images/") + QString::fromStdString(n)); };
  const struct {
    const char* what;
    std::string name;
    const char* answer;
  } cases[] = {
      {"kept in the file", name, "copy"},
      {"kept, but its bytes are not its name's", lying, "box"},
      {"not kept", picturetest::PictureName(photo + "y", "png"), "fails"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer answer = Load(access, at(c.name));
    const std::string kind = c.answer;
    EXPECT_EQ(answer.failed, kind == "fails");
    if (kind == "copy") {
      EXPECT_EQ(QImage::fromData(answer.bytes).size(), PictureCopy::Fit(QSize(1200, 900), kBound));
    } else if (kind == "box") {
      EXPECT_TRUE(answer.bytes.startsWith("<svg")) << answer.bytes.left(60).toStdString();
    }
  }
  EXPECT_EQ(access.answers().copies, 1);
  EXPECT_EQ(access.answers().boxes, 1);
  EXPECT_FALSE(QFileInfo::exists(layout + QStringLiteral("/images/") + QString::fromStdString(name)))
      << "read, not written";
}

// Three pictures of the network whose server sends a PNG header and zeros
// without end, as three backgrounds of a page load them: each ended in a
// box, but the network's thread read ahead of the interface's without
// bound, and the real program took 1.4-1.9 GB, 0.9-1.3 GB of it still held
// once the downloads had been aborted. Each load now holds at most what a
// picture may be, and gives it back when it stops.
TEST(EditorNetworkAccessTest, DownloadsWithoutEndStopAtWhatAPictureMayBeAndGiveTheirMemoryBack) {
  qttest::App();
  // The C library's thresholds as the editor's view fixes them: left to
  // follow the largest block freed, they kept tens of megabytes of freed
  // buffers in the heap of a test process on a busy machine.
  EngineMemory::bound();
  const QString layout = QString::fromStdString(testenv::MakeTempDir("endless")) + QStringLiteral("/layout");
  QDir().mkpath(layout);
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("http"), false));
  PhotoCopies copies(layout, kBound);
  EditorNetworkAccess access(&copies, nullptr);
  constexpr int kLoads = 3;
  constexpr double kMiB = 1024.0 * 1024.0;
  const double limitMb = static_cast<double>(ProjectImages::kMaxBytes) / kMiB;
  const struct Case {
    const char* what;
    std::string query;
  } cases[] = {
      {"with no length", ""},
      {"with a length past what a picture may be", "?length=" + std::to_string(20ull << 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int boxesBefore = access.answers().boxes;
    const double before = PeakMeter::ProcessMb();
    PeakMeter peak;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (int i = 0; i < kLoads; ++i)
      replies.emplace_back(access.get(QNetworkRequest(
          QUrl(QString::fromStdString(server.BaseUrl() + "/endless" + c.query + (c.query.empty() ? "?" : "&") +
                                      "n=" + std::to_string(i))))));
    EXPECT_TRUE(qttest::WaitFor([&] {
      for (const auto& reply : replies)
        if (!reply->isFinished()) return false;
      return true;
    }));
    for (const auto& reply : replies) {
      EXPECT_EQ(reply->error(), QNetworkReply::NoError);
      EXPECT_TRUE(reply->readAll().startsWith("<svg"));
    }
    EXPECT_EQ(access.answers().boxes, boxesBefore + kLoads);
    EXPECT_LT(peak.addedMb(), kLoads * limitMb + 64) << "what the loads held together";
    replies.clear();
    // Given back once the loads are gone (their downloads' replies are
    // deleted later, from the event loop).
    EXPECT_TRUE(qttest::WaitFor([&] { return PeakMeter::ProcessMb() < before + 32; }))
        << "held after the loads: " << PeakMeter::ProcessMb() - before << " MB";
    std::printf("[%s] peak +%.0f MB, after +%.0f MB\n", c.what, peak.addedMb(), PeakMeter::ProcessMb() - before);
  }
  // Each download ended soon after its load stopped: the server saw its
  // client go away.
  EXPECT_TRUE(qttest::WaitFor([&] {
    int ended = 0;
    for (const std::string& line : server.LogLines()) ended += line.compare(0, 6, "ENDED ") == 0;
    return ended == kLoads * static_cast<int>(std::size(cases));
  }));
  server.Stop();
}

// Loads of the network, all at once, until each has ended (one after the
// other: the wait is bounded for each), each failing the test at once when
// this process passes more than a gigabyte above what it held before: the
// answers' bytes (or a failure).
std::vector<Answer> LoadAll(QNetworkAccessManager& access, const std::vector<QUrl>& urls) {
  const double before = PeakMeter::ProcessMb();
  std::vector<std::unique_ptr<QNetworkReply>> replies;
  for (const QUrl& url : urls) replies.emplace_back(access.get(QNetworkRequest(url)));
  bool past = false;
  const auto ended = [&] {
    return std::count_if(replies.begin(), replies.end(), [](const auto& reply) { return reply->isFinished(); });
  };
  EXPECT_TRUE(qttest::WaitForSteps(
      [&] {
        past = PeakMeter::ProcessMb() > before + 1024;
        return past || ended() == static_cast<std::ptrdiff_t>(replies.size());
      },
      ended))
      << ended() << " of " << replies.size() << " ended";
  EXPECT_FALSE(past) << "the loads took this process past a gigabyte more";
  std::vector<Answer> answers;
  for (const auto& reply : replies) {
    Answer answer;
    answer.failed = reply->error() != QNetworkReply::NoError;
    answer.bytes = reply->readAll();
    answers.push_back(answer);
  }
  return answers;
}

// Pictures whose server codes them with gzip whatever was asked: a PNG
// header and zeros that inflate without end, or to 4 GiB from 4 MB. Qt's
// own inflating handed over whatever a few coded bytes made before the
// download's bound counted them (which counted coded bytes): gigabytes. Each
// is now bounded after it is inflated, and boxed past what a picture may be.
TEST(EditorNetworkAccessTest, GzipCodedDownloadsAreBoundedAfterTheyAreInflated) {
  qttest::App();
  EngineMemory::bound();
  const QString layout = QString::fromStdString(testenv::MakeTempDir("gzip")) + QStringLiteral("/layout");
  QDir().mkpath(layout);
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("http"), false));
  PhotoCopies copies(layout, kBound);
  EditorNetworkAccess access(&copies, nullptr);
  constexpr int kLoads = 3;
  const double limitMb = static_cast<double>(ProjectImages::kMaxBytes) / (1024.0 * 1024.0);
  const struct Case {
    const char* what;
    std::string query;
  } cases[] = {
      {"without end", "?"},
      {"4 GiB with a length", "?mib=4096&length=1&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int boxesBefore = access.answers().boxes;
    PeakMeter peak;
    std::vector<QUrl> urls;
    for (int i = 0; i < kLoads; ++i)
      urls.emplace_back(
          QString::fromStdString(server.BaseUrl() + "/gzip/endless" + c.query + "n=" + std::to_string(i)));
    for (const Answer& answer : LoadAll(access, urls)) {
      EXPECT_FALSE(answer.failed);
      EXPECT_TRUE(answer.bytes.startsWith("<svg")) << "a box: " << answer.bytes.size() << " bytes";
    }
    EXPECT_EQ(access.answers().boxes, boxesBefore + kLoads);
    EXPECT_LT(peak.addedMb(), kLoads * limitMb + 64) << "what the loads held together";
    std::printf("[%s] peak +%.0f MB\n", c.what, peak.addedMb());
  }
  // Each download ended soon after its load stopped: the server saw its
  // client go away.
  EXPECT_TRUE(qttest::WaitFor([&] {
    int ended = 0;
    for (const std::string& line : server.LogLines()) ended += line.compare(0, 6, "ENDED ") == 0;
    return ended == kLoads * static_cast<int>(std::size(cases));
  }));
  server.Stop();
}

// Many downloads at once from several servers: each alone held up to what
// a picture may be, so together they held as many times that, 1.36 GB in
// the program with 32 backgrounds and 8 pictures. Together they now hold no
// more than the view's budget (six of them would hold three times that),
// the others waiting for room, and every one ends answered.
TEST(EditorNetworkAccessTest, DownloadsAtOnceHoldNoMoreThanTheViewsBudgetAndEachEnds) {
  qttest::App();
  EngineMemory::bound();
  const QString layout = QString::fromStdString(testenv::MakeTempDir("many")) + QStringLiteral("/layout");
  QDir().mkpath(layout);
  std::vector<std::unique_ptr<testservers::HttpStandin>> servers;
  for (int k = 0; k < 2; ++k) {
    servers.emplace_back(new testservers::HttpStandin);
    ASSERT_TRUE(servers.back()->Start(testenv::MakeTempDir("http"), false));
  }
  testenv::WriteFile(servers[0]->Root() + "/net.png", Png(1200, 900));
  PhotoCopies copies(layout, kBound);
  EditorNetworkAccess access(&copies, nullptr);
  const std::string routes[] = {"/endless?", "/gzip/endless?", "/endless?length=" + std::to_string(20ull << 30) + "&"};
  constexpr int kDownloads = 6;
  std::vector<QUrl> urls;
  for (int i = 0; i < kDownloads; ++i)
    urls.emplace_back(QString::fromStdString(servers[i % 2]->BaseUrl() + routes[i % 3] + "n=" + std::to_string(i)));
  // An ordinary picture among them, asked for last.
  urls.emplace_back(QString::fromStdString(servers[0]->BaseUrl() + "/gzip/file/net.png"));
  const double limitMb = static_cast<double>(ProjectImages::kMaxBytes) / (1024.0 * 1024.0);
  PeakMeter peak;
  const std::vector<Answer> answers = LoadAll(access, urls);
  for (size_t i = 0; i + 1 < answers.size(); ++i) {
    SCOPED_TRACE(urls[i].toString().toStdString());
    EXPECT_TRUE(answers[i].bytes.startsWith("<svg")) << "a box: " << answers[i].bytes.size() << " bytes";
  }
  EXPECT_EQ(QImage::fromData(answers.back().bytes).size(), PictureCopy::Fit(QSize(1200, 900), kBound));
  // Two pictures' worth, and what Qt reads ahead of each connection.
  EXPECT_LT(peak.addedMb(), 2 * limitMb + kDownloads * 2 + 64) << "what the loads held together";
  std::printf("peak +%.0f MB\n", peak.addedMb());
  for (const auto& server : servers) server->Stop();
}

// The bytes a stand-in sent for the download of path before it ended
// (its "ENDED" line), or -1 while it goes on.
long long SentFor(const testservers::HttpStandin& server, const std::string& path) {
  for (const std::string& line : server.LogLines())
    if (line.compare(0, 7 + path.size(), "ENDED " + path + " ") == 0) return std::stoll(line.substr(7 + path.size()));
  return -1;
}

// A gzip-coded body whose header never ends (a file name or a comment
// without end, or members without end each with an extra field and
// nothing in them), or whose blocks never end and hold nothing, inflated
// to nothing, and was read for as long as its
// server sent, a core busy all the while. What its headers take counts as
// what it inflates to: it is boxed at what a picture may be.
TEST(EditorNetworkAccessTest, ACodedBodyWhoseHeaderNeverEndsIsBoxedAtWhatAPictureMayBe) {
  qttest::App();
  const QString layout = QString::fromStdString(testenv::MakeTempDir("header")) + QStringLiteral("/layout");
  QDir().mkpath(layout);
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("http"), false));
  PhotoCopies copies(layout, kBound);
  EditorNetworkAccess access(&copies, nullptr);
  int boxes = 0;
  for (const std::string field : {"name", "comment", "extra", "empty"}) {
    SCOPED_TRACE(field);
    const std::string path = "/gzip/header?field=" + field;
    const Answer answer = Load(access, QUrl(QString::fromStdString(server.BaseUrl() + path)));
    EXPECT_FALSE(answer.failed);
    EXPECT_TRUE(answer.bytes.startsWith("<svg")) << "a box: " << answer.bytes.left(60).toStdString();
    EXPECT_EQ(access.answers().boxes, ++boxes);
    // Read no further than the bound, and what Qt and the sockets hold
    // ahead of it.
    long long sent = -1;
    EXPECT_TRUE(qttest::WaitFor([&] { return (sent = SentFor(server, path)) >= 0; }));
    EXPECT_LT(sent, static_cast<long long>(ProjectImages::kMaxBytes) + (32ll << 20));
    std::printf("[%s] %lld MB sent\n", field.c_str(), sent >> 20);
  }
  server.Stop();
}

std::string NoisePng(int width, int height, unsigned seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = (seed += 0x9e3779b9u) * 2654435761u;
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out.toStdString();
}

// Servers that send most of a large picture at once, then a byte every
// 10 s: the two oldest downloads held the whole budget with no end, and
// ordinary pictures asked for after them waited for ever. A download whose
// server stalls is ended and boxed, and gives its share to the others:
// every ordinary picture is read, however many slow servers come first.
// Servers that never answer (as a slow one seemed whose headers had not
// reached the gate when it was judged, on a busy machine) ended as a
// failed load, a broken picture: each is boxed, the box saying why.
// Servers that declare one byte under what a download may hold, or send
// most of it at once, then a little every second (just over the stall
// rule): the budget reserved what each declared, and a slow one held what
// it had while others waited for ever, never stalled. Room is taken as
// bytes come, and a holder others wait for must be able to end soon.
TEST(EditorNetworkAccessTest, SlowServersKeepNoOtherPictureFromBeingRead) {
  qttest::App();
  const QString layout = QString::fromStdString(testenv::MakeTempDir("slow")) + QStringLiteral("/layout");
  QDir().mkpath(layout);
  testservers::HttpStandin ordinary;
  ASSERT_TRUE(ordinary.Start(testenv::MakeTempDir("http"), false));
  // Each larger than any room the slow ones leave in the budget between
  // them (less than what one of them asks for next, at most 1 MiB).
  constexpr int kOrdinary = 10;
  const QSize size(1000, 1000);
  for (int i = 0; i < kOrdinary; ++i)
    testenv::WriteFile(ordinary.Root() + "/p" + std::to_string(i) + ".png",
                       NoisePng(size.width(), size.height(), i));
  const struct Case {
    const char* what;
    int servers;
    int each;           // slow downloads of each server
    std::string route;  // what each sends: its fast part, then a little at a time; or nothing
    const char* why;    // what its box says; nullptr: it goes on, holding what it was sent
    bool allEnd;        // every slow one ends; else those the ordinary ones waited for
  } cases[] = {
      {"two slow servers declaring what a download may hold, less a byte", 1, 2,
       "/trickle?mib=0&rate=2000&length=" + std::to_string(ProjectImages::kMaxBytes), nullptr, false},
      {"two slow servers holding the budget, sending a little every second", 1, 2, "/trickle?mib=49&rate=2000",
       "The server of trickle sends too slowly", false},
      {"two slow servers holding the budget", 1, 2, "/trickle?mib=45", "The server of trickle ", true},
      {"many slow servers, more than the budget", 5, 6, "/trickle?mib=1", "The server of trickle ", true},
      {"servers that never answer", 2, 2, "/silent?", "The server of silent does not answer", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<testservers::HttpStandin>> slow;
    for (int k = 0; k < c.servers; ++k) {
      slow.emplace_back(new testservers::HttpStandin);
      ASSERT_TRUE(slow.back()->Start(testenv::MakeTempDir("http"), false));
    }
    PhotoCopies copies(layout, kBound);
    EditorNetworkAccess access(&copies, nullptr);
    // A shorter window than the program's, long enough for a server on a
    // busy machine to answer.
    access.setStall({EditorNetworkAccess::kStall.bytes, 10000});
    std::vector<std::unique_ptr<QNetworkReply>> slowReplies, ordinaryReplies;
    std::vector<std::string> slowPaths;
    for (int i = 0; i < c.servers * c.each; ++i) {
      slowPaths.push_back(c.route + "&n=" + std::to_string(i));
      slowReplies.emplace_back(access.get(QNetworkRequest(
          QUrl(QString::fromStdString(slow[i % c.servers]->BaseUrl() + slowPaths.back())))));
    }
    // The slow ones first: every one has sent its fast part (which Qt
    // reads ahead of the gate whole) and holds what the budget gave it, or
    // has already been let go.
    const auto logged = [&](const std::string& start) {
      int count = 0;
      for (const auto& server : slow)
        for (const std::string& line : server->LogLines()) count += line.compare(0, start.size(), start) == 0;
      return count;
    };
    const bool answers = c.route.compare(0, 8, "/trickle") == 0;
    ASSERT_TRUE(qttest::WaitFor([&] { return logged("GET " + c.route.substr(0, 7)) == c.servers * c.each; }));
    ASSERT_TRUE(qttest::WaitFor([&] {
      for (size_t i = 0; answers && i < slowPaths.size(); ++i) {
        const testservers::HttpStandin& server = *slow[i % slow.size()];
        const std::vector<std::string> lines = server.LogLines();
        if (std::find(lines.begin(), lines.end(), "DATA " + slowPaths[i]) == lines.end() &&
            SentFor(server, slowPaths[i]) < 0)
          return false;
      }
      return true;
    }));
    // Sending a little every second past most of a picture, they hold
    // the whole budget before the ordinary pictures are asked for.
    if (c.route.find("mib=49") != std::string::npos)
      ASSERT_TRUE(qttest::WaitFor([&] { return access.held() >= 2 * static_cast<qint64>(ProjectImages::kMaxBytes); }))
          << access.held();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kOrdinary; ++i)
      ordinaryReplies.emplace_back(access.get(QNetworkRequest(
          QUrl(QString::fromStdString(ordinary.BaseUrl() + "/file/p" + std::to_string(i) + ".png")))));
    EXPECT_TRUE(qttest::WaitFor([&] {
      for (const auto& reply : ordinaryReplies)
        if (!reply->isFinished()) return false;
      return true;
    })) << "ordinary pictures read: " << access.answers().copies;
    const qint64 ordinaryMs = clock.elapsed();
    for (const auto& reply : ordinaryReplies) {
      SCOPED_TRACE(reply->url().toString().toStdString());
      EXPECT_EQ(QImage::fromData(reply->readAll()).size(), PictureCopy::Fit(size, kBound));
    }
    if (!c.allEnd) {
      // Those the ordinary ones waited for end boxed; the others go on,
      // holding what came, a step ahead at most.
      int ended = 0;
      for (const auto& reply : slowReplies) {
        if (!reply->isFinished()) continue;
        ++ended;
        const QByteArray box = reply->readAll();
        EXPECT_TRUE(c.why && box.contains(c.why)) << box.toStdString();
      }
      if (c.why) {
        EXPECT_GE(ended, 1);
      } else {
        EXPECT_EQ(ended, 0);
        EXPECT_LT(access.held(), 16ll << 20) << "held of the budget while they go on";
      }
      EXPECT_EQ(access.answers().copies, kOrdinary);
      std::printf("[%s] ordinary pictures read in %lld ms, %d slow ones ended, %lld KiB held\n", c.what,
                  static_cast<long long>(ordinaryMs), ended, static_cast<long long>(access.held() >> 10));
      slowReplies.clear();
      EXPECT_TRUE(qttest::WaitFor([&] {
        for (size_t i = 0; i < slowPaths.size(); ++i)
          if (SentFor(*slow[i % slow.size()], slowPaths[i]) < 0) return false;
        return true;
      })) << "the slow servers' connections were let go";
      for (const auto& server : slow) server->Stop();
      continue;
    }
    // Every slow one ends boxed, its connection let go.
    EXPECT_TRUE(qttest::WaitFor([&] {
      for (const auto& reply : slowReplies)
        if (!reply->isFinished()) return false;
      return true;
    }));
    for (const auto& reply : slowReplies) {
      SCOPED_TRACE(reply->url().toString().toStdString());
      EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
      const QByteArray box = reply->readAll();
      EXPECT_TRUE(box.startsWith("<svg")) << "a box";
      EXPECT_TRUE(box.contains(c.why)) << box.toStdString();
    }
    EXPECT_EQ(access.answers().copies, kOrdinary);
    EXPECT_EQ(access.answers().boxes, c.servers * c.each);
    EXPECT_TRUE(qttest::WaitFor([&] {
      for (size_t i = 0; i < slowPaths.size(); ++i)
        if (SentFor(*slow[i % slow.size()], slowPaths[i]) < 0) return false;
      return true;
    })) << "the slow servers' connections were let go";
    std::printf("[%s] ordinary pictures read in %lld ms, every slow one ended in %lld ms\n", c.what,
                static_cast<long long>(ordinaryMs), static_cast<long long>(clock.elapsed()));
    for (const auto& server : slow) server->Stop();
  }
  ordinary.Stop();
}

}  // namespace

// A file an address names that is past what a picture may be is boxed
// without being read; its box's size once came from Qt's reader, which
// parsed an SVG of that size whole in the program (hundreds of megabytes).
TEST(EditorNetworkAccessTest, AFilePastWhatAPictureMayBeIsBoxedWithoutAReaderOfQtsParsingIt) {
  qttest::App();
  const QString layout = QString::fromStdString(testenv::MakeTempDir("past")) + QStringLiteral("/layout");
  QDir().mkpath(layout);
  const QString other = QString::fromStdString(testenv::MakeTempDir("other"));
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\">";
  const std::string rect = "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"#123456\"/>";
  while (svg.size() <= ProjectImages::kMaxBytes + rect.size()) svg += rect;
  svg += "</svg>";
  testenv::WriteFile((other + QStringLiteral("/logo.svg")).toStdString(), svg);
  svg.clear();
  svg.shrink_to_fit();
  PhotoCopies copies(layout, kBound);
  EditorNetworkAccess access(&copies, nullptr);
  PeakMeter peak;
  const Answer answer = Load(access, QUrl::fromLocalFile(other + QStringLiteral("/logo.svg")));
  EXPECT_FALSE(answer.failed);
  EXPECT_TRUE(answer.bytes.startsWith("<svg")) << "a box";
  EXPECT_EQ(access.answers().boxes, 1);
  EXPECT_LT(peak.addedMb(), 64) << "the program read the file with a reader of Qt's";
}

// Timings of the editor page in QtWebKit against the fake program; reported,
// not asserted, not run by the tests. Compare BM_EditorReady with
// BM_EmptyPageLoad (target: at most twice as long for one page).
//   BM_EmptyPageLoad        a bare view loading an empty document
//   BM_EditorReady/N        index.html to 14105 for N pages of about 20 kB
//   BM_ExportPages/L/N      the 14225 reply for N such pages (L: 0 modular,
//                           1 flat); linear growth takes 4 times as long
//                           for 200 pages as for 50, 16 times for 800
//   BM_MergeReply/N         the 14201 reply for N pages, one edited
//   BM_IdleReply/C/N        the reply after the page sat idle for a second
//                           (C: 0 14201, 1 14225 modular), N pages
//   These three time 15 replies each, from the program's side of the
//   bridge, and report their median (median_ms) beside the mean, and the
//   process's minor page faults per reply (minor_faults): memory the reply
//   touches that the process did not hold yet.
//   BM_NineQueries          the state queries of one shortcut
//   BM_SpanChange           a span change and its undo on a page of 500 elements
//   BM_DragStep             one mouse move of a drag over that page
//   BM_PhotosOpen/F         index.html until the canvas shows a page of 20
//                           photos (4000 x 3000 JPEGs of about 3.3 MB, each
//                           in its window drawn), paired in each iteration
//                           with a bare view
//                           showing the same 20 files (counters ours_ms,
//                           bare_ms, ratio; the growth of the peak resident
//                           size, ours_peak_mb and bare_peak_mb, and the
//                           photos in the canvas's window, on_screen, and
//                           those still waiting for their address, held; the
//                           engine's memory cache is emptied before each
//                           side). F: 0 no photos, 1 photos as
//                           files of the project, 2 photos inline as data:
//                           addresses (the form before photos were files)
//   BM_PhotoEdit/K/F        one keystroke in a text element (K 0) or a
//                           column width change and its undo (K 1) on a page
//                           that shows those photos (F 1 or 2 as above),
//                           paired in each iteration with the same edit on
//                           the same page without photos, open beside it
//                           (medians: ours_ms, none_ms and the pairs' ratio)
//   BM_PhotosInWindow       from a click on Next until every photo in the
//                           canvas's window is drawn, on a page of 17 photos
//                           in three columns (the first with a nested row),
//                           paired in each iteration with a bare view of the
//                           canvas's size showing the same 17 files in the
//                           same columns (ours_ms, bare_ms, ratio; the
//                           longest the interface's thread went without
//                           answering meanwhile, ours_stall_ms and
//                           bare_stall_ms; the photos in each window,
//                           on_screen and bare_on_screen)

#include "EditorQt.h"
#include "harness/EditorHarness.h"

#include "BenchFigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "NoisePhotos.h"
#include "PeakMeter.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QTimer>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

namespace {

// A fixture script: n pages of about 20 kB, or one page of 500 elements.
QString Prelude(int pages, bool bigPage) {
  return QStringLiteral(
             "(function () {"
             "  var para = '<p>' + new Array(40).join('Lorem ipsum dolor sit amet ') + '</p>';"
             "  function body(k) { var rows = '';"
             "    for (var r = 0; r < (k ? 50 : 9); r++) { rows += '<div class=\"qs-row\"><div class=\"qs-col "
             "qs-span-6\">' + para + para + '<h3>t</h3><a href=\"#\">l</a></div>'"
             "      + '<div class=\"qs-col qs-span-6\">' + para + '<ul><li>a</li></ul><img src=\"\" "
             "alt=\"\"></div></div>'; }"
             "    return '<div class=\"qs-container\">' + rows + '</div>'; }"
             "  var pages = [];"
             "  for (var i = 0; i < %1; i++) { pages.push(Fx.page('Page ' + i, body(%2 && i === 0))); }"
             "  FakeProgram.configure({ model: Fx.model({ pages: pages, breakpoints: ['600'] }) });"
             "})();")
      .arg(pages)
      .arg(bigPage ? QStringLiteral("true") : QStringLiteral("false"));
}

void BM_EmptyPageLoad(benchmark::State& state) {
  EditorApp();
  for (auto _ : state) {
    EditorHarness h;
    QString error;
    if (!h.loadOnly(QStringLiteral("<html><body></body></html>"), &error))
      state.SkipWithError(error.toUtf8().constData());
  }
}
BENCHMARK(BM_EmptyPageLoad)->Unit(benchmark::kMillisecond);

void BM_EditorReady(benchmark::State& state) {
  EditorApp();
  const QString prelude = Prelude(static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    EditorHarness h;
    QString error;
    if (!h.start(prelude, &error, 60000, QStringLiteral("FakeProgram.stopped > 0")))
      state.SkipWithError(error.toUtf8().constData());
  }
}
BENCHMARK(BM_EditorReady)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

struct Started {
  EditorHarness h;
  bool ok;
  explicit Started(const QString& prelude) {
    EditorApp();
    QString error;
    ok = h.start(prelude, &error, 180000);
  }
};

long MinorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void ReportFaults(benchmark::State& state, long faults) {
  state.counters["minor_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// The replies are timed from the program's side: the envelope text is
// written once before the loop in UTF-8 (the program writes it in C++, not
// the fake program's script), then each round hands it to the page the way
// SendMessage does and takes the reply back as UTF-8 text.
//
// Every case times the same number of replies, after the same number of
// untimed ones. A reply that finds no memory left over from the one before
// (the first ones after a start, or one after the page sat idle, when the
// engine's allocator has given its free memory back) spends about half its
// time in page faults and takes two to four times as long. With an
// iteration count of the framework's choosing such replies were all of the
// timed ones for 200 pages and a few of fourteen for 50, which made the
// growth look worse than it is. BM_IdleReply times them on their own, as a
// save or an export now and then meets them.
constexpr int kUntimedReplies = 3;
constexpr int kTimedReplies = 15;

std::string Utf8(const QVariant& text) { return text.toString().toUtf8().toStdString(); }

std::string ExportEnvelope(const EditorHarness& h, bool flat) {
  return Utf8(h
      .js(QStringLiteral("FakeProgram.envelope(14225, (function () { var m = "
                         "JSON.parse(FakeProgram.writeJson(FakeProgram.model));"
                         " m.export_path = '/x'; m.isPreview = false; %1 return m; })())")
              .arg(flat ? QStringLiteral("m.flat_structure = true;") : QString())));
}

std::string MergeEnvelope(const EditorHarness& h) {
  return Utf8(h
      .js(QStringLiteral("LoomsteadEditor.commands.setColumnValue(LoomsteadEditor.state.currentPage().doc."
                         "querySelector('.qs-col'), 'base', 'span', 4);"
                         "FakeProgram.envelope(14201, FakeProgram.writeJson(FakeProgram.model), true)")));
}

// One reply to envelope; its milliseconds (the iteration's time) and the
// minor faults it took go into the lists.
void TimeOne(benchmark::State& state, const Started& s, const std::string& envelope, std::vector<double>& ms,
             long& faults) {
  const long before = MinorFaults();
  QElapsedTimer t;
  t.start();
  benchmark::DoNotOptimize(s.h.sendUtf8ToPage(envelope).size());
  const double taken = t.nsecsElapsed() / 1e6;
  faults += MinorFaults() - before;
  ms.push_back(taken);
  state.SetIterationTime(taken / 1000);
}

// The median reply beside the mean, and the faults per reply.
void ReportReplies(benchmark::State& state, const std::vector<double>& ms, long faults) {
  state.counters["median_ms"] = Median(ms);
  ReportFaults(state, faults);
}

void TimeReplies(benchmark::State& state, const Started& s, const std::string& envelope) {
  if (!s.ok) {
    state.SkipWithError("the page did not start");
    return;
  }
  for (int i = 0; i < kUntimedReplies; ++i) s.h.sendUtf8ToPage(envelope);
  std::vector<double> ms;
  long faults = 0;
  for (auto _ : state) TimeOne(state, s, envelope, ms, faults);
  ReportReplies(state, ms, faults);
}

void BM_ExportPages(benchmark::State& state) {
  Started s(Prelude(static_cast<int>(state.range(1)), false));
  TimeReplies(state, s, ExportEnvelope(s.h, state.range(0) != 0));
}
BENCHMARK(BM_ExportPages)
    ->Args({0, 50})
    ->Args({0, 100})
    ->Args({0, 200})
    ->Args({0, 800})
    ->Args({1, 50})
    ->Args({1, 200})
    ->Args({1, 800})
    ->Iterations(kTimedReplies)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_MergeReply(benchmark::State& state) {
  Started s(Prelude(static_cast<int>(state.range(0)), false));
  TimeReplies(state, s, MergeEnvelope(s.h));
}
BENCHMARK(BM_MergeReply)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(800)
    ->Iterations(kTimedReplies)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void Idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_IdleReply(benchmark::State& state) {
  Started s(Prelude(static_cast<int>(state.range(1)), false));
  if (!s.ok) {
    state.SkipWithError("the page did not start");
    return;
  }
  const std::string envelope = state.range(0) ? ExportEnvelope(s.h, false) : MergeEnvelope(s.h);
  std::vector<double> ms;
  long faults = 0;
  for (auto _ : state) {
    Idle(1000);
    TimeOne(state, s, envelope, ms, faults);
  }
  ReportReplies(state, ms, faults);
}
BENCHMARK(BM_IdleReply)
    ->Args({0, 50})
    ->Args({0, 200})
    ->Args({0, 800})
    ->Args({1, 50})
    ->Args({1, 200})
    ->Args({1, 800})
    ->Iterations(kTimedReplies)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_NineQueries(benchmark::State& state) {
  Started s(Prelude(1, true));
  s.h.js(QStringLiteral("LoomsteadEditor.selection.set(LoomsteadEditor.state.currentPage().doc.querySelector('p'));"));
  for (auto _ : state)
    benchmark::DoNotOptimize(s.h.js(QStringLiteral("[14219, 14220, 14209, 14209, 14211, 14212, 14213, 14210, "
                                                   "14214].map(function (c) { return FakeProgram.send(c); }).length"))
                                 .toInt());
}
BENCHMARK(BM_NineQueries)->Unit(benchmark::kMicrosecond);

void BM_SpanChange(benchmark::State& state) {
  Started s(Prelude(1, true));
  s.h.js(QStringLiteral("window.__col = LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col');"));
  for (auto _ : state)
    s.h.js(QStringLiteral(
        "LoomsteadEditor.commands.setColumnValue(window.__col, 'base', 'span', 4); LoomsteadEditor.history.undo();"
        "LoomsteadEditor.canvas.document().body.offsetHeight;"));
}
BENCHMARK(BM_SpanChange)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state) {
  Started s(Prelude(1, true));
  s.h.js(QStringLiteral(
      "(function () { var LE = LoomsteadEditor; var n = LE.state.currentPage().doc.querySelector('h3'); "
      "LE.selection.set(n);"
      " var d = LE.canvas.document(), w = d.defaultView, r = LE.canvas.canvasOf(n).getBoundingClientRect();"
      " LE.canvas.canvasOf(n).dispatchEvent(new w.MouseEvent('mousedown', { bubbles: true, button: 0, clientX: r.left "
      "+ 2, clientY: r.top + 2, screenX: 0, screenY: 0 }));"
      " window.__step = 0; window.__move = function () { window.__step = (window.__step + 37) % 800;"
      "  d.body.dispatchEvent(new w.MouseEvent('mousemove', { bubbles: true, clientX: 300, clientY: 20 + "
      "window.__step, screenX: 100, screenY: 100 + window.__step })); }; })();"));
  for (auto _ : state) s.h.js(QStringLiteral("window.__move()"));
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

constexpr int kPhotos = 20;

// text as a script's string literal.
QString JsString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The photos' addresses, written once into the editor's layout folder as the
// program keeps an open project's photos; or their data: addresses.
QStringList PhotoSources(bool inlined) {
  static const std::vector<std::string> photos = noisephotos::Make(kPhotos);
  static QStringList files, inlineSources;
  if (files.isEmpty()) {
    QDir().mkpath(EditorHarness::editorDir() + QStringLiteral("/layout/images"));
    for (const std::string& photo : photos) {
      const QByteArray bytes = QByteArray::fromStdString(photo);
      const QString address =
          QStringLiteral("images/%1.jpg")
              .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
      QFile out(EditorHarness::editorDir() + QStringLiteral("/layout/") + address);
      if (out.open(QIODevice::WriteOnly)) out.write(bytes);
      files << address;
      inlineSources << QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
    }
  }
  return inlined ? inlineSources : files;
}

// One page: a text, then a row of two columns per photo.
QString PhotoPrelude(int form) {
  QString rows;
  const QStringList sources = form ? PhotoSources(form == 2) : QStringList();
  for (int i = 0; i < kPhotos; ++i)
    rows += QStringLiteral("<div class=\"qs-row\"><div class=\"qs-col qs-span-6\"><p>Photo %1</p></div>"
                           "<div class=\"qs-col qs-span-6\">%2</div></div>")
                .arg(i)
                .arg(form ? QStringLiteral("<img src=\"%1\" alt=\"\" style=\"width:100%\">").arg(sources[i])
                          : QString());
  return QStringLiteral("FakeProgram.configure({ model: Fx.model({ pages: [Fx.page('Index', '<div "
                        "class=\"qs-container\"><p id=\"text\">Some words</p>' + %1 + '</div>')] }) });")
      .arg(JsString(rows));
}

// Every photo in the canvas's window is drawn (none when the page has none;
// those far from the window wait for their address).
const QString kPhotosDrawn = QStringLiteral(
    "FakeProgram.stopped > 0 && (function () { var d = LoomsteadEditor.canvas.document(); if (!d) { return false; }"
    " var i = d.querySelectorAll('img'); for (var k = 0; k < i.length; k++) { var r = i[k].getBoundingClientRect();"
    " if (r.bottom > 0 && r.top < d.defaultView.innerHeight && (!i[k].getAttribute('src') || !i[k].complete ||"
    " !i[k].naturalWidth || /ls-held/.test(i[k].className))) { return false; } } return true; })()");

// Photos of the canvas that its window shows, wholly or in part.
const QString kPhotosOnScreen = QStringLiteral(
    "(function () { var d = LoomsteadEditor.canvas.document(), n = 0; var i = d.querySelectorAll('img');"
    " for (var k = 0; k < i.length; k++) { var r = i[k].getBoundingClientRect();"
    " if (r.bottom > 0 && r.top < d.defaultView.innerHeight && r.height > 0) { n++; } } return n; })()");


void BM_PhotosOpen(benchmark::State& state) {
  EditorApp();
  const int form = static_cast<int>(state.range(0));
  const QString prelude = PhotoPrelude(form);
  QString bare = QStringLiteral("<html><body>");
  for (const QString& src : form ? PhotoSources(form == 2) : QStringList())
    bare += QStringLiteral("<div style=\"width:50%;margin-left:50%\"><p>Photo</p><img src=\"layout/%1\" "
                           "style=\"width:100%\"></div>")
                .arg(src);
  bare.replace(QStringLiteral("layout/data:"), QStringLiteral("data:"));
  bare += QStringLiteral("</body></html>");
  double ours = 0, anchor = 0, oursPeak = 0, barePeak = 0, onScreen = 0, held = 0;
  // Shown means painted: the engine decodes a picture when it paints it.
  QImage shot(1400, 900, QImage::Format_ARGB32);
  for (auto _ : state) {
    // Neither side finds the other's pictures in the engine's memory cache.
    QWebSettings::clearMemoryCaches();
    PeakMeter meter;
    QElapsedTimer t;
    t.start();
    {
      EditorHarness h;
      h.view()->resize(shot.size());
      QString error;
      if (!h.start(prelude, &error, 120000, kPhotosDrawn)) state.SkipWithError(error.toUtf8().constData());
      h.view()->render(&shot);
      ours += t.nsecsElapsed() / 1e6;
      oursPeak += meter.addedMb();
      onScreen += h.js(kPhotosOnScreen).toDouble();
      held += h.js("LoomsteadEditor.canvas.document().querySelectorAll('img.ls-held').length").toDouble();
    }
    QWebSettings::clearMemoryCaches();
    meter.reset();
    t.restart();
    EditorHarness b;
    b.view()->resize(shot.size());
    if (!b.loadOnly(bare, nullptr) ||
        !b.waitFor(QStringLiteral("Array.prototype.every.call(document.images, function (i) { return i.complete && "
                                  "i.naturalWidth > 0; })"),
                   120000))
      state.SkipWithError("the bare view did not show the photos");
    b.view()->render(&shot);
    anchor += t.nsecsElapsed() / 1e6;
    barePeak += meter.addedMb();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n;
  state.counters["bare_ms"] = anchor / n;
  state.counters["ratio"] = ours / anchor;
  state.counters["ours_peak_mb"] = oursPeak / n;
  state.counters["bare_peak_mb"] = barePeak / n;
  state.counters["on_screen"] = onScreen / n;
  state.counters["held"] = held / n;
}
BENCHMARK(BM_PhotosOpen)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

// One edit on a page, the view as the user left it.
struct EditPage {
  EditorHarness h;
  QString error;
  bool ok;
  EditPage(int form, int kind) {
    ok = h.start(PhotoPrelude(form), &error, 120000, kPhotosDrawn);
    h.view()->resize(1400, 900);
    if (kind == 0)
      h.js(QStringLiteral(
          "LoomsteadEditor.textEdit.start(LoomsteadEditor.state.currentPage().doc.getElementById('text'))"));
    else
      h.js(QStringLiteral("window.__col = LoomsteadEditor.state.currentPage().doc.querySelector('.qs-col');"));
  }
  int typed() const {
    return h.js(QStringLiteral("LoomsteadEditor.state.currentPage().doc.getElementById('text').textContent.length"))
        .toInt();
  }
  // The edit, until the canvas has laid it out; milliseconds.
  double edit(int kind) {
    h.view()->setFocus();
    QElapsedTimer t;
    t.start();
    if (kind == 0) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QApplication::sendEvent(h.view(), &press);
      QApplication::sendEvent(h.view(), &release);
      h.js(QStringLiteral("LoomsteadEditor.canvas.document().body.offsetHeight"));
    } else {
      h.js(QStringLiteral(
          "LoomsteadEditor.commands.setColumnValue(window.__col, 'base', 'span', 4); LoomsteadEditor.history.undo();"
          "LoomsteadEditor.canvas.document().body.offsetHeight;"));
    }
    return t.nsecsElapsed() / 1e6;
  }
};

void BM_PhotoEdit(benchmark::State& state) {
  EditorApp();
  const int kind = static_cast<int>(state.range(0));
  const int form = static_cast<int>(state.range(1));
  state.SetLabel(kind == 0 ? "keystroke: page with 20 photos vs the same page without, each iteration"
                           : "column change and undo: page with 20 photos vs the same page without, each iteration");
  EditPage photos(form, kind), none(0, kind);
  if (!photos.ok || !none.ok)
    return state.SkipWithError((photos.ok ? none.error : photos.error).toUtf8().constData());
  const int typedBefore[2] = {kind == 0 ? photos.typed() : 0, kind == 0 ? none.typed() : 0};
  std::vector<double> ours, anchor, ratios;
  for (auto _ : state) {
    // In turns first, so neither side always finds the other's leftovers.
    const bool photosFirst = ours.size() % 2 == 0;
    const double first = photosFirst ? photos.edit(kind) : none.edit(kind);
    const double second = photosFirst ? none.edit(kind) : photos.edit(kind);
    const double p = photosFirst ? first : second;
    const double n = photosFirst ? second : first;
    state.SetIterationTime(p / 1000);
    ours.push_back(p);
    anchor.push_back(n);
    ratios.push_back(p / n);
  }
  // The same work on both sides: every keystroke reached both pages.
  if (kind == 0 && photos.typed() - typedBefore[0] != none.typed() - typedBefore[1])
    return state.SkipWithError("the keystrokes did not reach both pages alike");
  state.counters["ours_ms"] = Median(ours);
  state.counters["none_ms"] = Median(anchor);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_PhotoEdit)->Args({0, 1})->Args({0, 2})->Args({1, 1})->Args({1, 2})->UseManualTime()->Unit(benchmark::kMillisecond);

// The longest time the interface's thread went without answering since it
// was made: a timer due every 5 ms notes the longest gap between two of its
// turns (a click waits as long).
class StallMeter {
 public:
  StallMeter() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this]() {
      const double now = m_clock.nsecsElapsed() / 1e6;
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
    m_clock.start();
    m_timer.start();
  }
  double longestMs() const { return std::max(m_longest, m_clock.nsecsElapsed() / 1e6 - m_last); }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  double m_last = 0;
  double m_longest = 0;
};

// The 17-photo page's columns: the first with five photos and a nested row
// of two columns of two, the second and the third with four each. column
// and nested wrap the photos of one column; photo wraps one address.
QString SeventeenPhotos(const QStringList& src, const QString& columns, const QString& column, const QString& row,
                        const QString& nested, const QString& photo) {
  QString c1, c2, c3, n1, n2;
  for (int i = 0; i < 5; ++i) c1 += photo.arg(src[i]);
  for (int i = 5; i < 7; ++i) n1 += photo.arg(src[i]);
  for (int i = 7; i < 9; ++i) n2 += photo.arg(src[i]);
  for (int i = 9; i < 13; ++i) c2 += photo.arg(src[i]);
  for (int i = 13; i < 17; ++i) c3 += photo.arg(src[i]);
  c1 += row.arg(nested.arg(n1) + nested.arg(n2));
  return columns.arg(column.arg(c1) + column.arg(c2) + column.arg(c3));
}

void BM_PhotosInWindow(benchmark::State& state) {
  EditorApp();
  const QStringList src = PhotoSources(false);
  const QString page = SeventeenPhotos(
      src, QStringLiteral("<div class=\"qs-container\"><div class=\"qs-row\">%1</div></div>"),
      QStringLiteral("<div class=\"qs-col qs-span-4\">%1</div>"), QStringLiteral("<div class=\"qs-row\">%1</div>"),
      QStringLiteral("<div class=\"qs-col qs-span-6\">%1</div>"),
      QStringLiteral("<img src=\"%1\" alt=\"\" style=\"width:100%\">"));
  const QString prelude =
      QStringLiteral("FakeProgram.configure({ model: Fx.model({ pages: [Fx.page('Index', '<p>Start</p>'), "
                     "Fx.page('Photos', %1)] }) });")
          .arg(JsString(page));
  const QString bare = QStringLiteral("<html><body style=\"margin:0\">") +
                       SeventeenPhotos(src, QStringLiteral("<div style=\"display:flex\">%1</div>"),
                                       QStringLiteral("<div style=\"width:33.33%\">%1</div>"),
                                       QStringLiteral("<div style=\"display:flex\">%1</div>"),
                                       QStringLiteral("<div style=\"width:50%\">%1</div>"),
                                       QStringLiteral("<img src=\"layout/%1\" style=\"width:100%;display:block\">")) +
                       QStringLiteral("</body></html>");
  const QString onPhotos = QStringLiteral("LoomsteadEditor.state.currentName === 'Photos' && ") + kPhotosDrawn;
  double ours = 0, anchor = 0, oursStall = 0, bareStall = 0, onScreen = 0, bareOnScreen = 0;
  for (auto _ : state) {
    QSize window;
    {
      EditorHarness h;
      h.view()->resize(1400, 900);
      h.view()->show();
      QString error;
      if (!h.start(prelude, &error, 120000)) return state.SkipWithError(error.toUtf8().constData());
      h.js(QStringLiteral("FakeProgram.send(14240, { panelName: 'layout' })"));
      window = QSize(h.js(QStringLiteral("LoomsteadEditor.canvas.frame().clientWidth")).toInt(),
                     h.js(QStringLiteral("LoomsteadEditor.canvas.frame().clientHeight")).toInt());
      QWebSettings::clearMemoryCaches();
      QImage shot(h.view()->size(), QImage::Format_ARGB32);
      QElapsedTimer t;
      t.start();
      StallMeter stall;
      h.js(QStringLiteral("document.getElementById('ls-next-page').click()"));
      if (!h.waitFor(onPhotos, 120000)) return state.SkipWithError("the canvas did not show the photos");
      h.view()->render(&shot);
      ours += t.nsecsElapsed() / 1e6;
      oursStall += stall.longestMs();
      onScreen += h.js(kPhotosOnScreen).toDouble();
    }
    QWebSettings::clearMemoryCaches();
    QElapsedTimer t;
    t.start();
    StallMeter stall;
    EditorHarness b;
    b.view()->resize(window);
    b.view()->show();
    if (!b.loadOnly(bare, nullptr) ||
        !b.waitFor(QStringLiteral("Array.prototype.every.call(document.images, function (i) { return i.complete && "
                                  "i.naturalWidth > 0; })"),
                   120000))
      return state.SkipWithError("the bare view did not show the photos");
    QImage shot(b.view()->size(), QImage::Format_ARGB32);
    b.view()->render(&shot);
    anchor += t.nsecsElapsed() / 1e6;
    bareStall += stall.longestMs();
    bareOnScreen += b.js(QStringLiteral("Array.prototype.filter.call(document.images, function (i) { var r = "
                                        "i.getBoundingClientRect(); return r.bottom > 0 && r.top < innerHeight; "
                                        "}).length"))
                        .toDouble();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n;
  state.counters["bare_ms"] = anchor / n;
  state.counters["ratio"] = ours / anchor;
  state.counters["ours_stall_ms"] = oursStall / n;
  state.counters["bare_stall_ms"] = bareStall / n;
  state.counters["on_screen"] = onScreen / n;
  state.counters["bare_on_screen"] = bareOnScreen / n;
}
BENCHMARK(BM_PhotosInWindow)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_FONT_DPI", "96");
  benchmark::Initialize(&argc, argv);
  EditorApp();
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

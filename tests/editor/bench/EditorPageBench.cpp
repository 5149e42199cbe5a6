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
//   bridge (the envelope held in UTF-8, the page's receiver, the reply
//   taken back in UTF-8: the program's own PageMessage), and report their
//   median (median_ms) beside the mean, and the process's minor page
//   faults per reply (minor_faults): memory the reply touches that the
//   process did not hold yet. They leave out the program's receivers on
//   either side of the reply (the project receiver writing the model it
//   sends and reading the page's answer); the page's calls into the fake
//   program during a reply are timed and taken off (standin_ms,
//   standin_calls per reply). The envelope is written once, before the
//   replies, so the fake program's own copying of the model is not timed;
//   for the 14201 the fake program's copy of the model is dropped then.
//   BM_NineQueries          the state queries of one shortcut
//   BM_SpanChange           a span change and its undo on a page of 500 elements
//   BM_DragStep             one mouse move of a drag over that page
//   BM_PhotosOpen/F         index.html until every photo in the canvas's
//                           window is drawn and the view painted, on a page
//                           of 20 photos (4000 x 3000 JPEGs of about 3.3 MB,
//                           the canvas showing the program's scaled copies),
//                           paired in each iteration with a bare view
//                           showing the files the canvas showed (its
//                           scaled copies where it has them) until every
//                           photo in its window is drawn and it is painted
//                           (the canvas's side makes the copies, the bare
//                           side finds them made); each
//                           side's time starts once its view is made and
//                           shown, the sides in turns first (medians of
//                           ours_ms, bare_ms and the pairs' ratio; the
//                           growth of the peak resident size, ours_peak_mb
//                           and bare_peak_mb; the photos in each window,
//                           on_screen and bare_on_screen, and those still
//                           waiting for their address, held; the engine's
//                           memory cache is emptied before each side).
//                           F: 0 no photos, 1 photos as files of the
//                           project, 2 photos inline as data: addresses
//                           (the form before photos were files)
//   BM_PhotoEdit/K/F        one keystroke in a text element (K 0) or a
//                           column width change and its undo (K 1) on a page
//                           that shows those photos (F 1 or 2 as above),
//                           paired in each iteration with the same edit on
//                           the same page without photos, open beside it
//                           (medians: ours_ms, none_ms and the pairs' ratio)
//   BM_PhotosInWindow/S     from a click on Next until every photo in the
//                           canvas's window is drawn and the view painted,
//                           on a page of 17 photos in three columns (the
//                           first with a nested row); S 0 its first showing
//                           (the copies made after the click), S 1 shown
//                           before. Paired in each iteration, in turns
//                           first, with a bare view of the canvas's size,
//                           made and shown, then timed from its load of the
//                           files the canvas showed (its scaled copies,
//                           made before the bare side: S 0 times their
//                           making on the canvas's side only) in the same
//                           columns until every photo in its window is
//                           drawn and it is painted
//                           (medians of ours_ms, bare_ms and the pairs'
//                           ratio; the longest the interface's thread went
//                           without answering meanwhile, ours_stall_ms and
//                           bare_stall_ms; the photos in each window). S 0
//                           has a second anchor, run in the same
//                           iterations, first or last in turns: a bare view
//                           of the camera originals in the same columns,
//                           the work the copies replace (originals_ms and
//                           ratio_originals, ours over it)
//   BM_InlineInWindow       from a click on Next until every picture in the
//                           canvas's window is drawn and the view painted,
//                           on a page of 200 small pictures inline (data:
//                           addresses of PNGs, JPEGs and GIFs of 64 x 64 to
//                           200 x 150, four columns), the copies made after
//                           the click; the program's side alone, to be
//                           paired with the same row of another build run
//                           in turns (medians of ms and of the longest the
//                           interface's thread went without answering,
//                           stall_ms; the pictures in the window)
//   BM_NetworkInWindow      the same for a page of 50 pictures on the
//                           network (JPEGs and PNGs of 160 x 120 to 400 x
//                           300 from the HTTP stand-in on 127.0.0.1)
//   BM_SvgLogosInWindow/S   the same for a page of 30 SVG logos (files): S 0
//                           the first page of SVGs since the process
//                           started (one iteration: run it in a process of
//                           its own), S 1 the next page of 30 others
//   BM_PhotosScroll         a frame of a scroll through the 17-photo page,
//                           every photo drawn before (a scroll step and the
//                           whole paint of the canvas's window into the
//                           window and out to the screen), against a frame
//                           of the same scroll of a bare view of the
//                           canvas's size showing the files the canvas
//                           shows (its scaled copies); steps of
//                           120 px down and up within the room both pages
//                           have, each checked to move both pages (steps);
//                           medians of 48 frames a side per iteration, the
//                           median of the ratios; the photos in each
//                           window, a mean over the frames (on_screen,
//                           bare_on_screen)
//   BM_PhotosMemory/S       the process's peak resident size with the
//                           20-photo page open and every photo drawn: S 0
//                           the editor with the program's copies, S 1 a
//                           bare view of the same files (one process each)
//   BM_InlineGate           the picture gate's cost on a page of 20 photos
//                           inline (an older project's form): a view of
//                           them as the canvas shows them, through the
//                           gate, against the same view bare, decoding
//                           the data: addresses itself (see there)
//   "Painted" is a paint of the view into its window's buffer, flushed to
//   the screen, done before the time is taken (a frame that was not
//   painted fails the row). The page's side of the photo rows runs the
//   program's own 14107 receiver (PhotoCopies) and its network access for
//   the canvas (the picture gate); its other messages go to the fake
//   program. A bare view's loads pass no gate: its engine decodes the
//   files it is given, as a view without the program does.
//   The photo rows take the density from QT_FONT_DPI (the views are the
//   program's 1400 x 900 at 96 DPI, scaled, with its zoom); run them with
//   bench/photo-rows.sh, which runs each under Xvfb on a screen of the
//   density's size.

#include "EditorQt.h"
#include "harness/EditorHarness.h"
#include "EditorNetworkAccess.h"
#include "PhotoCopies.h"

#include "BenchFigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "HeavyPictures.h"
#include "NoisePhotos.h"
#include "PeakMeter.h"
#include "TestServers.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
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

// The page's calls into the fake program during the replies: their time
// is taken off each reply's (the program answers such calls with its own
// receivers, which these rows leave out), and both are reported.
struct StandIn {
  std::vector<double> ms;
  long calls = 0;
};

// One reply to envelope; its milliseconds (the iteration's time, less the
// fake program's) and the minor faults it took go into the lists.
void TimeOne(benchmark::State& state, const Started& s, const std::string& envelope, std::vector<double>& ms,
             long& faults, StandIn& standIn) {
  const long before = MinorFaults();
  const double standInBefore = s.h.standInMs();
  const long callsBefore = s.h.standInCalls();
  QElapsedTimer t;
  t.start();
  benchmark::DoNotOptimize(s.h.sendUtf8ToPage(envelope).size());
  const double standInTaken = s.h.standInMs() - standInBefore;
  const double taken = t.nsecsElapsed() / 1e6 - standInTaken;
  faults += MinorFaults() - before;
  standIn.ms.push_back(standInTaken);
  standIn.calls += s.h.standInCalls() - callsBefore;
  ms.push_back(taken);
  state.SetIterationTime(taken / 1000);
}

// The median reply beside the mean, the faults per reply, and the fake
// program's share taken off.
void ReportReplies(benchmark::State& state, const std::vector<double>& ms, long faults, const StandIn& standIn) {
  state.counters["median_ms"] = Median(ms);
  state.counters["standin_ms"] = Median(standIn.ms);
  state.counters["standin_calls"] =
      benchmark::Counter(static_cast<double>(standIn.calls), benchmark::Counter::kAvgIterations);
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
  StandIn standIn;
  for (auto _ : state) TimeOne(state, s, envelope, ms, faults, standIn);
  ReportReplies(state, ms, faults, standIn);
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

// The fake program's own copy of the model and its records of the start's
// messages, dropped once the 14201 envelope is made: the program holds its
// model outside the page, so the page's script heap holds only the page's
// own during a reply. The page calls nothing of the fake program in a
// 14201 (standin_calls).
void DropStandInModel(const Started& s) { s.h.js(QStringLiteral("FakeProgram.model = null; FakeProgram.resetRecords();")); }

void BM_MergeReply(benchmark::State& state) {
  Started s(Prelude(static_cast<int>(state.range(0)), false));
  const std::string envelope = MergeEnvelope(s.h);
  DropStandInModel(s);
  TimeReplies(state, s, envelope);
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
  if (!state.range(0)) DropStandInModel(s);
  std::vector<double> ms;
  long faults = 0;
  StandIn standIn;
  for (auto _ : state) {
    Idle(1000);
    TimeOne(state, s, envelope, ms, faults, standIn);
  }
  ReportReplies(state, ms, faults, standIn);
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
// program keeps an open project's photos; or their data: addresses (made
// only when asked for, so that the process holds no photo bytes otherwise).
QStringList PhotoSources(bool inlined) {
  static QStringList files, inlineSources;
  if (files.isEmpty()) {
    QDir().mkpath(EditorHarness::editorDir() + QStringLiteral("/layout/images"));
    for (const std::string& photo : noisephotos::Make(kPhotos)) {
      const QByteArray bytes = QByteArray::fromStdString(photo);
      const QString address =
          QStringLiteral("images/%1.jpg")
              .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
      QFile out(EditorHarness::editorDir() + QStringLiteral("/layout/") + address);
      if (out.open(QIODevice::WriteOnly)) out.write(bytes);
      files << address;
    }
  }
  if (inlined && inlineSources.isEmpty())
    for (const QString& address : files) {
      QFile in(EditorHarness::editorDir() + QStringLiteral("/layout/") + address);
      in.open(QIODevice::ReadOnly);
      inlineSources << QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(in.readAll().toBase64());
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

// Every photo that the window of the document d shows is drawn (none when
// it has none; in the canvas, those far from the window wait for their
// address). The same test on both sides of a pair.
QString WindowDrawn(const QString& d) {
  return QStringLiteral(
             "(function (d) { if (!d || !d.body) { return false; } var h = d.defaultView.innerHeight;"
             " var i = d.images; for (var k = 0; k < i.length; k++) { var r = i[k].getBoundingClientRect();"
             " if (i[k].hasAttribute('data-held')) { continue; }"
             " if (r.bottom > 0 && r.top < h && (!i[k].getAttribute('src') || !i[k].complete ||"
             " !i[k].naturalWidth || /ls-held/.test(i[k].className))) { return false; } } return true; })(%1)")
      .arg(d);
}
const QString kCanvas = QStringLiteral("LoomsteadEditor.canvas.document()");
const QString kPhotosDrawn = QStringLiteral("FakeProgram.stopped > 0 && ") + WindowDrawn(kCanvas);

// Photos of a document that its window shows, wholly or in part.
QString OnScreen(const QString& d) {
  return QStringLiteral(
             "(function (d) { var n = 0, i = d.images; for (var k = 0; k < i.length; k++) {"
             " var r = i[k].getBoundingClientRect(); if (r.bottom > 0 && r.top < d.defaultView.innerHeight &&"
             " r.height > 0) { n++; } } return n; })(%1)")
      .arg(d);
}

// The files the canvas shows its photos from, in the page's order, in the
// layout folder: each photo's scaled copy where the canvas shows one, its
// own file where it shows that, "" for one held far from the window, which
// the canvas has not loaded. A bare view given them loads and decodes what
// the canvas does, not the camera's full-size originals.
QStringList ShownFiles(const EditorHarness& h, const QStringList& originals) {
  const QStringList shown =
      h.js(QStringLiteral("Array.prototype.map.call(%1.images, function (i) { return i.getAttribute('src') || ''; })")
               .arg(kCanvas))
          .toStringList();
  QStringList files;
  for (int k = 0; k < originals.size(); ++k) files << (k < shown.size() ? shown[k] : originals[k]);
  return files;
}

// A bare view's picture of address src in the layout folder, as wide as its
// box; for "" a box of the height the canvas gives a held picture, with
// nothing to load (marked data-held: the window's drawing does not wait
// for it).
QString BarePicture(const QString& src, const QString& style) {
  return src.isEmpty() ? QStringLiteral("<img data-held style=\"%1;min-height:150px\">").arg(style)
                       : QStringLiteral("<img src=\"layout/%1\" style=\"%2\">").arg(src, style);
}

// The views of a pair: the program's size for the density (1400 x 900 at
// 96 DPI), at most the screen's, the program's zoom; shown, so that the engine paints (and
// decodes) as the photos come in.
// At most the screen's size, as the program's window opens.
double Density() { return EditorApp()->primaryScreen()->logicalDotsPerInchX() / 96.0; }
QSize WindowSize() {
  return QSize(qRound(1400 * Density()), qRound(900 * Density()))
      .boundedTo(EditorApp()->primaryScreen()->availableGeometry().size());
}
void Show(QWebView* view, const QSize& size) {
  view->resize(size);
  view->setZoomFactor(Density());
  view->show();
}
// Counts the paints a widget is given: a frame is counted only when the
// view was painted, into its window's own buffer and out to the screen.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
  int count() const { return m_count; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++m_count;
    return false;
  }

 private:
  int m_count = 0;
};

// One paint of area of a view (the whole view when none is given) as the
// window system has it done after an expose or a scroll: into the window's
// buffer and flushed to the screen, before it returns. False when the view
// was not painted (its window not shown).
bool Paint(QWebView* view, const QRect& area = QRect()) {
  const PaintCount* paints = new PaintCount(view);
  view->repaint(area.isValid() ? area : view->rect());
  const bool painted = paints->count() > 0;
  delete paints;
  return painted;
}

// The figures of a pair's rows: medians of each side and of the pairs' ratios.
struct Pairs {
  std::vector<double> ours, anchor, ratios;
  void add(double o, double a) {
    ours.push_back(o);
    anchor.push_back(a);
    ratios.push_back(o / a);
  }
  void report(benchmark::State& state, const char* oursName, const char* anchorName) const {
    state.counters[oursName] = Median(ours);
    state.counters[anchorName] = Median(anchor);
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_q1"] = Quantile(ratios, 0.25);
    state.counters["ratio_q3"] = Quantile(ratios, 0.75);
    state.counters["pairs"] = static_cast<double>(ratios.size());
  }
};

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

// A bare view of the canvas's size showing html, from the moment the view
// is made until its window's photos are drawn and it is painted; gated, the
// same view with its loads through the program's picture gate instead.
struct BareSide {
  double ms = 0, stallMs = 0, peakMb = 0, onScreen = 0;
  bool ok = false;
  BareSide(const QString& html, const QSize& size, bool gated = false) {
    QWebSettings::clearMemoryCaches();
    EditorHarness b;
    if (!gated) b.useBareNetwork();
    Show(b.view(), size);
    PeakMeter meter;
    StallMeter stall;
    QElapsedTimer t;
    t.start();
    ok = b.loadOnly(html, nullptr) && b.waitFor(WindowDrawn(QStringLiteral("document")), 120000);
    Paint(b.view());
    ms = t.nsecsElapsed() / 1e6;
    stallMs = stall.longestMs();
    peakMb = meter.addedMb();
    onScreen = b.js(OnScreen(QStringLiteral("document"))).toDouble();
  }
};

void BM_PhotosOpen(benchmark::State& state) {
  EditorApp();
  const int form = static_cast<int>(state.range(0));
  state.SetLabel("index.html until the canvas's window is drawn and painted (the program's copies, made "
                 "meanwhile) vs a bare view of the files the canvas showed until its window is drawn and painted; "
                 "in turns first");
  const QString prelude = PhotoPrelude(form);
  // The bare view's document of files: the photos' own, or the files the
  // canvas showed them from (its copies), once it has shown them.
  const auto bareOf = [](const QStringList& files) {
    QString bare = QStringLiteral("<html><body>");
    for (const QString& src : files)
      bare += QStringLiteral("<div style=\"width:50%;margin-left:50%\"><p>Photo</p>%1</div>")
                  .arg(BarePicture(src, QStringLiteral("width:100%")));
    bare.replace(QStringLiteral("layout/data:"), QStringLiteral("data:"));
    return bare + QStringLiteral("</body></html>");
  };
  QStringList shownFiles = form ? PhotoSources(form == 2) : QStringList();
  Pairs time, peak;
  double onScreen = 0, bareOnScreen = 0, held = 0;
  for (auto _ : state) {
    double ours = 0, oursPeak = 0;
    auto runOurs = [&]() {
      // Neither side finds the other's pictures in the engine's memory cache.
      QWebSettings::clearMemoryCaches();
      EditorHarness h;
      if (form == 1) h.useScaledCopies(PhotoCopies::WidestScreen());
      Show(h.view(), WindowSize());
      PeakMeter meter;
      QElapsedTimer t;
      t.start();
      QString error;
      if (!h.start(prelude, &error, 120000, kPhotosDrawn)) state.SkipWithError(error.toUtf8().constData());
      Paint(h.view());
      ours = t.nsecsElapsed() / 1e6;
      oursPeak = meter.addedMb();
      onScreen += h.js(OnScreen(kCanvas)).toDouble();
      held += h.js(kCanvas + QStringLiteral(".querySelectorAll('img.ls-held').length")).toDouble();
      if (form == 1) shownFiles = ShownFiles(h, PhotoSources(false));
    };
    const bool oursFirst = time.ratios.size() % 2 == 0;
    if (oursFirst) runOurs();
    const BareSide b(bareOf(shownFiles), WindowSize());
    if (!oursFirst) runOurs();
    if (!b.ok) return state.SkipWithError("the bare view did not show the photos");
    time.add(ours, b.ms);
    peak.add(oursPeak, b.peakMb);
    bareOnScreen += b.onScreen;
  }
  const double n = static_cast<double>(state.iterations());
  time.report(state, "ours_ms", "bare_ms");
  state.counters["ours_peak_mb"] = Median(peak.ours);
  state.counters["bare_peak_mb"] = Median(peak.anchor);
  state.counters["on_screen"] = onScreen / n;
  state.counters["bare_on_screen"] = bareOnScreen / n;
  state.counters["held"] = held / n;
  state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_PhotosOpen)->Arg(0)->Arg(1)->Arg(2)->Iterations(4)->Unit(benchmark::kMillisecond);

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
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
}
BENCHMARK(BM_PhotoEdit)->Args({0, 1})->Args({0, 2})->Args({1, 1})->Args({1, 2})->UseManualTime()->Unit(benchmark::kMillisecond);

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

// The editor with a start page and the 17-photo page, and the bare view's
// document of the same photos in the same columns.
QString SeventeenPrelude() {
  const QString page = SeventeenPhotos(
      PhotoSources(false), QStringLiteral("<div class=\"qs-container\"><div class=\"qs-row\">%1</div></div>"),
      QStringLiteral("<div class=\"qs-col qs-span-4\">%1</div>"), QStringLiteral("<div class=\"qs-row\">%1</div>"),
      QStringLiteral("<div class=\"qs-col qs-span-6\">%1</div>"),
      QStringLiteral("<img src=\"%1\" alt=\"\" style=\"width:100%\">"));
  return QStringLiteral("FakeProgram.configure({ model: Fx.model({ pages: [Fx.page('Index', '<p>Start</p>'), "
                        "Fx.page('Photos', %1)] }) });")
      .arg(JsString(page));
}
// files: the 17 photos' addresses in the layout folder; their own files
// when none are given.
QString SeventeenBare(const QStringList& files = QStringList()) {
  QStringList pictures;
  for (const QString& src : files.isEmpty() ? PhotoSources(false) : files)
    pictures << BarePicture(src, QStringLiteral("width:100%;display:block"));
  return QStringLiteral("<html><body style=\"margin:0\">") +
         SeventeenPhotos(pictures, QStringLiteral("<div style=\"display:flex\">%1</div>"),
                         QStringLiteral("<div style=\"width:33.33%\">%1</div>"),
                         QStringLiteral("<div style=\"display:flex\">%1</div>"),
                         QStringLiteral("<div style=\"width:50%\">%1</div>"), QStringLiteral("%1")) +
         QStringLiteral("</body></html>");
}

const QString kOnPhotos = QStringLiteral("LoomsteadEditor.state.currentName === 'Photos' && ") + WindowDrawn(kCanvas);

// The editor started on the start page (of prelude's pages), the layout
// panel shown; window: the canvas's window, in the view's pixels.
bool StartOnIndex(EditorHarness& h, QSize* window, QString* error, const QString& prelude = SeventeenPrelude()) {
  h.useScaledCopies(PhotoCopies::WidestScreen());
  Show(h.view(), WindowSize());
  if (!h.start(prelude, error, 120000)) return false;
  h.js(QStringLiteral("FakeProgram.send(14240, { panelName: 'layout' })"));
  const double zoom = h.view()->zoomFactor();
  *window = QSize(qRound(h.js(QStringLiteral("LoomsteadEditor.canvas.frame().clientWidth")).toInt() * zoom),
                  qRound(h.js(QStringLiteral("LoomsteadEditor.canvas.frame().clientHeight")).toInt() * zoom));
  return true;
}

// A click on Next or Previous until the canvas shows its page.
bool ClickTo(EditorHarness& h, const char* button, const QString& until) {
  h.js(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(button)));
  return h.waitFor(until, 120000);
}

// BM_PhotosInWindow/S: S 0, the copies are made after the click (the page's
// first showing); S 1, the page was shown before (its copies made), the
// engine's memory cache emptied.
void BM_PhotosInWindow(benchmark::State& state) {
  EditorApp();
  const bool shownBefore = state.range(0) == 1;
  state.SetLabel(shownBefore ? "click to the 17-photo page shown before until its window is drawn and painted vs a "
                               "bare view made, then loading the files the canvas showed (its copies) until the same"
                             : "click to the 17-photo page (copies made meanwhile, which the bare side does not) "
                               "until its window is drawn and painted vs a bare view made, then loading the files the "
                               "canvas showed (its copies) until the same");
  Pairs time, stall, originals;
  double onScreen = 0, bareOnScreen = 0;
  // The files the canvas showed last: the bare view's (the first pair runs
  // the canvas first).
  QStringList shownFiles;
  QSize window;
  for (auto _ : state) {
    double ours = 0, oursStall = 0;
    bool ok = true;
    auto runOurs = [&]() {
      EditorHarness h;
      QString error;
      if (!StartOnIndex(h, &window, &error)) {
        ok = false;
        return state.SkipWithError(error.toUtf8().constData());
      }
      if (shownBefore && (!ClickTo(h, "ls-next-page", kOnPhotos) ||
                          !ClickTo(h, "ls-previous-page", QStringLiteral("LoomsteadEditor.state.currentName === 'Index'")))) {
        ok = false;
        return state.SkipWithError("the canvas did not show the pages");
      }
      QWebSettings::clearMemoryCaches();
      QElapsedTimer t;
      t.start();
      StallMeter meter;
      if (!ClickTo(h, "ls-next-page", kOnPhotos)) {
        ok = false;
        return state.SkipWithError("the canvas did not show the photos");
      }
      Paint(h.view());
      ours = t.nsecsElapsed() / 1e6;
      oursStall = meter.longestMs();
      onScreen += h.js(OnScreen(kCanvas)).toDouble();
      shownFiles = ShownFiles(h, PhotoSources(false));
    };
    // The first showing's second anchor: a bare view of the camera
    // originals, the work the copies replace, first or last in turns.
    std::unique_ptr<BareSide> o;
    const auto runOriginals = [&]() {
      if (!shownBefore) o.reset(new BareSide(SeventeenBare(), window.isValid() ? window : WindowSize()));
    };
    const bool oursFirst = time.ratios.size() % 2 == 0;
    if (oursFirst) runOurs();
    if (!oursFirst) runOriginals();
    if (!ok) return;
    // The bare view of the canvas window's size: measured once that size is known.
    const BareSide b(SeventeenBare(shownFiles), window.isValid() ? window : WindowSize());
    if (!oursFirst) runOurs();
    if (oursFirst) runOriginals();
    if (!ok) return;
    if (!b.ok) return state.SkipWithError("the bare view did not show the photos");
    if (o && !o->ok) return state.SkipWithError("the bare view did not show the originals");
    if (o) originals.add(ours, o->ms);
    time.add(ours, b.ms);
    stall.add(oursStall, b.stallMs);
    bareOnScreen += b.onScreen;
  }
  const double n = static_cast<double>(state.iterations());
  time.report(state, "ours_ms", "bare_ms");
  state.counters["ours_stall_ms"] = Median(stall.ours);
  state.counters["bare_stall_ms"] = Median(stall.anchor);
  state.counters["on_screen"] = onScreen / n;
  state.counters["bare_on_screen"] = bareOnScreen / n;
  if (!originals.ratios.empty()) {
    state.counters["originals_ms"] = Median(originals.anchor);
    state.counters["ratio_originals"] = Median(originals.ratios);
    state.counters["ratio_originals_q1"] = Quantile(originals.ratios, 0.25);
    state.counters["ratio_originals_q3"] = Quantile(originals.ratios, 0.75);
  }
  state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_PhotosInWindow)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);

// The 200 small pictures' data: addresses: PNGs, JPEGs and GIFs in turns,
// of five sizes from 64 x 64 to 200 x 150, each of its own colour.
QStringList SmallInlineSources() {
  static QStringList sources;
  if (!sources.isEmpty()) return sources;
  const QSize sizes[] = {QSize(64, 64), QSize(96, 72), QSize(128, 96), QSize(160, 120), QSize(200, 150)};
  for (int i = 0; i < 200; ++i) {
    const QSize size = sizes[i % 5];
    QByteArray bytes;
    const char* type = "png";
    if (i % 3 == 2) {
      // Qt writes no GIF: one of a single colour, encoded as any encoder does.
      bytes = QByteArray::fromStdString(heavy::OneColourGif(size.width(), size.height(), std::to_string(i)));
      type = "gif";
    } else {
      QImage image(size, QImage::Format_RGB32);
      image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
      for (int y = 0; y < size.height(); y += 8)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x * 255 / size.width(), 40, 90));
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      type = i % 3 == 0 ? "png" : "jpeg";
      image.save(&buffer, i % 3 == 0 ? "PNG" : "JPG", 85);
    }
    sources << QStringLiteral("data:image/%1;base64,%2").arg(QLatin1String(type), QString::fromLatin1(bytes.toBase64()));
  }
  return sources;
}

// The editor with a start page and the page of the 200 inline pictures, in
// rows of four columns.
QString InlinePrelude() {
  const QStringList sources = SmallInlineSources();
  QString rows;
  for (int i = 0; i < sources.size(); i += 4) {
    QString columns;
    for (int k = i; k < std::min(i + 4, int(sources.size())); ++k)
      columns += QStringLiteral("<div class=\"qs-col qs-span-3\"><img src=\"%1\" alt=\"\"></div>").arg(sources[k]);
    rows += QStringLiteral("<div class=\"qs-row\">%1</div>").arg(columns);
  }
  return QStringLiteral("FakeProgram.configure({ model: Fx.model({ pages: [Fx.page('Index', '<p>Start</p>'), "
                        "Fx.page('Inline', %1)] }) });")
      .arg(JsString(QStringLiteral("<div class=\"qs-container\">") + rows + QStringLiteral("</div>")));
}

// A click to a page of pictures (prelude's second page, named page) until
// every picture in the canvas's window is drawn and the view painted, the
// copies made after the click: the program's side alone, to be paired with
// the same row of another build run in turns. Medians of ms and of the
// longest the interface's thread went without answering (stall_ms).
void ClickToPictures(benchmark::State& state, const QString& prelude, const QString& page, bool second = false) {
  std::vector<double> ms, stall;
  double onScreen = 0;
  const QString shown = QStringLiteral("LoomsteadEditor.state.currentName === '%1' && ").arg(page) + WindowDrawn(kCanvas);
  for (auto _ : state) {
    EditorHarness h;
    QSize window;
    QString error;
    if (!StartOnIndex(h, &window, &error, prelude)) return state.SkipWithError(error.toUtf8().constData());
    // The next page of the kind: the first shown before, untimed.
    if (second && !ClickTo(h, "ls-next-page", QStringLiteral("LoomsteadEditor.state.currentName === 'First' && ") +
                                                  WindowDrawn(kCanvas)))
      return state.SkipWithError("the canvas did not show the first page");
    QWebSettings::clearMemoryCaches();
    QElapsedTimer t;
    t.start();
    StallMeter meter;
    if (!ClickTo(h, "ls-next-page", shown)) return state.SkipWithError("the canvas did not show the pictures");
    if (!Paint(h.view())) return state.SkipWithError("the view was not painted");
    ms.push_back(t.nsecsElapsed() / 1e6);
    stall.push_back(meter.longestMs());
    onScreen += h.js(OnScreen(kCanvas)).toDouble();
  }
  state.counters["ms"] = Median(ms);
  state.counters["stall_ms"] = Median(stall);
  state.counters["on_screen"] = onScreen / static_cast<double>(state.iterations());
  state.counters["load"] = LoadAverage();
}

// BM_InlineInWindow: the click to the page of 200 small inline pictures,
// each shown from the program's copy (made after the click), until the
// window's pictures are drawn and the view painted.
void BM_InlineInWindow(benchmark::State& state) {
  EditorApp();
  state.SetLabel("click to a page of 200 small inline pictures (PNG, JPEG, GIF; copies made meanwhile) until its "
                 "window is drawn and painted");
  ClickToPictures(state, InlinePrelude(), QStringLiteral("Inline"));
}
BENCHMARK(BM_InlineInWindow)->Iterations(6)->Unit(benchmark::kMillisecond);

// The editor with a start page and pages of pictures (name, its pictures'
// addresses), in rows of four columns.
QString PicturesPrelude(const std::vector<std::pair<QString, QStringList>>& pages) {
  QString list = QStringLiteral("Fx.page('Index', '<p>Start</p>')");
  for (const auto& page : pages) {
    QString rows;
    for (int i = 0; i < page.second.size(); i += 4) {
      QString columns;
      for (int k = i; k < std::min(i + 4, int(page.second.size())); ++k)
        columns += QStringLiteral("<div class=\"qs-col qs-span-3\"><img src=\"%1\" alt=\"\"></div>").arg(page.second[k]);
      rows += QStringLiteral("<div class=\"qs-row\">%1</div>").arg(columns);
    }
    list += QStringLiteral(", Fx.page('%1', %2)")
                .arg(page.first, JsString(QStringLiteral("<div class=\"qs-container\">") + rows + QStringLiteral("</div>")));
  }
  return QStringLiteral("FakeProgram.configure({ model: Fx.model({ pages: [%1] }) });").arg(list);
}

// BM_NetworkInWindow: the click to a page of 50 pictures on the network
// (the HTTP stand-in on 127.0.0.1: JPEGs and PNGs of 160 x 120 to 400 x
// 300), each downloaded and shown from the program's copy.
void BM_NetworkInWindow(benchmark::State& state) {
  EditorApp();
  state.SetLabel("click to a page of 50 network pictures (JPEG, PNG; downloaded and copied meanwhile) until its "
                 "window is drawn and painted");
  QTemporaryDir dir;
  testservers::HttpStandin server;
  if (!dir.isValid() || !server.Start(dir.path().toStdString(), false)) return state.SkipWithError("the HTTP stand-in did not start");
  QStringList addresses;
  const QSize sizes[] = {QSize(160, 120), QSize(240, 180), QSize(320, 240), QSize(400, 300)};
  for (int i = 0; i < 50; ++i) {
    QImage image(sizes[i % 4], QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 29) % 360, 150, 210));
    for (int y = 0; y < image.height(); y += 6)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 255 / image.width(), 60, (y * 3) % 256));
    const char* kind = i % 2 ? "png" : "jpg";
    const QString name = QStringLiteral("p%1.%2").arg(i).arg(QLatin1String(kind));
    image.save(QString::fromStdString(server.Root()) + QLatin1Char('/') + name, i % 2 ? "PNG" : "JPG", 85);
    addresses << QString::fromStdString(server.BaseUrl()) + QStringLiteral("/file/") + name;
  }
  ClickToPictures(state, PicturesPrelude({{QStringLiteral("Network"), addresses}}), QStringLiteral("Network"));
  server.Stop();
}
BENCHMARK(BM_NetworkInWindow)->Iterations(6)->Unit(benchmark::kMillisecond);

// 30 SVG logos as design tools write them (a size and a view box, a
// gradient, shapes, a path, a word of text, a group with a transform), each
// of its own colours and word, as files the page names by their addresses
// (the page keeps no inline SVG in an src); seed makes another set.
QStringList SvgLogos(int seed) {
  static QTemporaryDir dir;
  QStringList logos;
  for (int i = 0; i < 30; ++i) {
    const int hue = (i * 47 + seed * 90) % 360;
    const QString a = QColor::fromHsv(hue, 180, 200).name(), b = QColor::fromHsv((hue + 40) % 360, 200, 120).name();
    const QString svg =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" "
            "height=\"120\" viewBox=\"0 0 240 120\"><defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" "
            "y2=\"1\"><stop offset=\"0\" stop-color=\"%1\"/><stop offset=\"1\" stop-color=\"%2\"/></linearGradient>"
            "</defs><rect x=\"4\" y=\"4\" width=\"232\" height=\"112\" rx=\"16\" fill=\"url(#g)\"/><g "
            "transform=\"translate(20 20)\"><circle cx=\"40\" cy=\"40\" r=\"34\" fill=\"#fff\" opacity=\"0.8\"/>"
            "<path d=\"M12 60 L40 12 L68 60 Z\" fill=\"%2\" stroke=\"#222\" stroke-width=\"2\"/></g><text x=\"100\" "
            "y=\"70\" font-family=\"sans-serif\" font-size=\"28\" font-weight=\"bold\" fill=\"#fff\">Logo%3</text></svg>")
            .arg(a, b)
            .arg(seed * 100 + i);
    const QString path = dir.path() + QStringLiteral("/logo-%1-%2.svg").arg(seed).arg(i);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(svg.toUtf8());
    logos << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
  }
  return logos;
}

// BM_SvgLogosInWindow/S: the click to a page of 30 SVG logos until its
// window is drawn and painted: S 0 the first page of SVGs since the
// process started (run it in a process of its own, once: the helpers have
// drawn no SVG yet), S 1 the next (another 30 after a first page of 30).
void BM_SvgLogosInWindow(benchmark::State& state) {
  EditorApp();
  const bool next = state.range(0) == 1;
  state.SetLabel(next ? "click to a second page of 30 SVG logos (drawn meanwhile) until its window is drawn and painted"
                      : "click to the first page of 30 SVG logos since the start (drawn meanwhile) until its window "
                        "is drawn and painted");
  ClickToPictures(state,
                  next ? PicturesPrelude({{QStringLiteral("First"), SvgLogos(0)}, {QStringLiteral("Logos"), SvgLogos(1)}})
                       : PicturesPrelude({{QStringLiteral("Logos"), SvgLogos(0)}}),
                  QStringLiteral("Logos"), next);
}
BENCHMARK(BM_SvgLogosInWindow)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgLogosInWindow)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond);

// Every photo of a document loaded and drawn (none held).
QString AllDrawn(const QString& d) {
  return QStringLiteral("Array.prototype.every.call(%1.images, function (i) { return i.getAttribute('src') && "
                        "i.complete && i.naturalWidth > 0 && !/ls-held/.test(i.className); })")
      .arg(d);
}

// The frames of one side of the scroll: the median time of a frame, the
// photos its window showed (a mean over the frames), and whether every step
// moved the page by the whole step.
struct Frames {
  double medianMs = 0, stepMs = 0, paintMs = 0, onScreen = 0;
  bool moved = true, painted = true;
};

constexpr int kScrollStep = 120;
constexpr int kScrollFrames = 48;

// Scrolls a page down and up again, steps steps each way, until
// kScrollFrames frames: scroll(dy) moves it and answers the distance it
// moved, and each frame paints the area showing the photos (the canvas's
// window; the bare view whole, which is as large) into the window and out
// to the screen, as the window system paints a scrolled view. Every step stays inside
// the page, so that each frame moves it and paints what came in.
template <class Scroll, class Count>
Frames ScrollFrames(QWebView* view, const QRect& area, int steps, Scroll scroll, Count onScreen) {
  Frames f;
  std::vector<double> frames, stepsMs, paintsMs;
  double shown = 0;
  // The view on top of the other, so that the window system has it
  // painted: a window the screen does not show gets no paint.
  view->raise();
  QElapsedTimer exposing;
  exposing.start();
  while (exposing.elapsed() < 30000 && !Paint(view)) QApplication::processEvents(QEventLoop::AllEvents, 20);
  for (int k = 0; k < kScrollFrames; ++k) {
    const int dy = (k / steps) % 2 == 0 ? kScrollStep : -kScrollStep;
    QElapsedTimer t;
    t.start();
    const int moved = scroll(dy);
    const double stepped = t.nsecsElapsed() / 1e6;
    f.painted = Paint(view, area) && f.painted;
    frames.push_back(t.nsecsElapsed() / 1e6);
    stepsMs.push_back(stepped);
    paintsMs.push_back(frames.back() - stepped);
    f.moved = f.moved && moved == dy;
    shown += onScreen();
  }
  f.medianMs = Median(frames);
  f.stepMs = Median(stepsMs);
  f.paintMs = Median(paintsMs);
  f.onScreen = shown / kScrollFrames;
  return f;
}

// A step of dy pixels of the document d's window through script, answering
// the distance the page moved.
QString StepBy(const QString& d, const QString& scrollBy, int dy) {
  return QStringLiteral("(function (w) { var y = w.pageYOffset; %2; return w.pageYOffset - y; })(%1.defaultView)")
      .arg(d, scrollBy.arg(dy));
}

// How far the document d's window can scroll down.
QString ScrollRoom(const QString& d) {
  return QStringLiteral("(function (d) { return d.documentElement.scrollHeight - d.defaultView.innerHeight; })(%1)")
      .arg(d);
}

// A scroll of the 17-photo page, every photo drawn before, against a bare
// view of the canvas's size showing the same photos in the same columns:
// the time of one frame (a scroll step and the view's whole paint).
void BM_PhotosScroll(benchmark::State& state) {
  EditorApp();
  state.SetLabel("a frame of a scroll through the 17-photo page (the program's copies) vs a frame of the same "
                 "scroll in a bare view of the same files; each iteration a scroll down and up on both, in turns first");
  EditorHarness h;
  QSize window;
  QString error;
  if (!StartOnIndex(h, &window, &error)) return state.SkipWithError(error.toUtf8().constData());
  if (!ClickTo(h, "ls-next-page", kOnPhotos)) return state.SkipWithError("the canvas did not show the photos");
  // Every photo fetched and drawn, as after a first scroll through the page.
  for (int k = 0; k < 40 && !h.js(AllDrawn(kCanvas)).toBool(); ++k) {
    h.js(QStringLiteral("LoomsteadEditor.canvasScroll.scrollBy(300)"));
    h.waitFor(kOnPhotos, 120000);
  }
  h.js(QStringLiteral("LoomsteadEditor.canvasScroll.scrollBy(-100000)"));
  if (!h.waitFor(AllDrawn(kCanvas), 120000)) return state.SkipWithError("the canvas did not draw every photo");
  EditorHarness b;
  b.useBareNetwork();
  Show(b.view(), window);
  const QString bareDoc = QStringLiteral("document");
  if (!b.loadOnly(SeventeenBare(ShownFiles(h, PhotoSources(false))), nullptr) || !b.waitFor(AllDrawn(bareDoc), 120000))
    return state.SkipWithError("the bare view did not show the photos");
  Paint(h.view());
  Paint(b.view());
  const double zoom = h.view()->zoomFactor();
  const QRect canvas(qRound(h.js(QStringLiteral("LoomsteadEditor.canvas.frame().getBoundingClientRect().left")).toDouble() * zoom),
                     qRound(h.js(QStringLiteral("LoomsteadEditor.canvas.frame().getBoundingClientRect().top")).toDouble() * zoom),
                     window.width(), window.height());
  // As many steps each way as both pages have room for.
  const int steps = std::min(h.js(ScrollRoom(kCanvas)).toInt(), b.js(ScrollRoom(bareDoc)).toInt()) / kScrollStep;
  if (steps < 2) return state.SkipWithError("the pages are too short to scroll");
  Pairs frames, stepParts, paintParts;
  double onScreen = 0, bareOnScreen = 0;
  bool moved = true, painted = true;
  for (auto _ : state) {
    auto ours = [&]() {
      return ScrollFrames(
          h.view(), canvas, steps,
          [&](int dy) { return h.js(StepBy(kCanvas, QStringLiteral("LoomsteadEditor.canvasScroll.scrollBy(%1)"), dy)).toInt(); },
          [&]() { return h.js(OnScreen(kCanvas)).toDouble(); });
    };
    auto bare = [&]() {
      return ScrollFrames(
          b.view(), b.view()->rect(), steps,
          [&](int dy) { return b.js(StepBy(bareDoc, QStringLiteral("scrollBy(0, %1)"), dy)).toInt(); },
          [&]() { return b.js(OnScreen(bareDoc)).toDouble(); });
    };
    const bool oursFirst = frames.ratios.size() % 2 == 0;
    const Frames first = oursFirst ? ours() : bare();
    const Frames second = oursFirst ? bare() : ours();
    const Frames& o = oursFirst ? first : second;
    const Frames& a = oursFirst ? second : first;
    frames.add(o.medianMs, a.medianMs);
    stepParts.add(o.stepMs, a.stepMs);
    paintParts.add(o.paintMs, a.paintMs);
    onScreen += o.onScreen;
    bareOnScreen += a.onScreen;
    moved = moved && o.moved && a.moved;
    painted = painted && o.painted && a.painted;
  }
  if (!painted) return state.SkipWithError("a frame was not painted on the screen");
  // The same work on both sides: every step moved both pages.
  if (!moved) return state.SkipWithError("a step did not move both pages by the whole step");
  const double n = static_cast<double>(state.iterations());
  // Its two parts: the step's script, and the paint.
  state.counters["ours_step_ms"] = Median(stepParts.ours);
  state.counters["bare_step_ms"] = Median(stepParts.anchor);
  state.counters["ours_paint_ms"] = Median(paintParts.ours);
  state.counters["bare_paint_ms"] = Median(paintParts.anchor);
  frames.report(state, "ours_frame_ms", "bare_frame_ms");
  state.counters["on_screen"] = onScreen / n;
  state.counters["bare_on_screen"] = bareOnScreen / n;
  state.counters["steps"] = steps;
  state.counters["dpi"] = 96 * Density();
  state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_PhotosScroll)->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole process's peak resident size with the 20-photo page open and
// every photo drawn (scrolled through): S 0 the editor with the program's
// copies, S 1 a bare view of the same files. Run each in a process of its
// own (--benchmark_filter=BM_PhotosMemory/0$, then /1$).
void BM_PhotosMemory(benchmark::State& state) {
  EditorApp();
  const bool bareSide = state.range(0) == 1;
  state.SetLabel(bareSide ? "bare view: peak resident size of the process, 20 photos drawn"
                          : "editor with the program's copies: peak resident size of the process, 20 photos drawn");
  const QStringList sources = PhotoSources(false);
  for (auto _ : state) {
    EditorHarness h;
    Show(h.view(), WindowSize());
    if (!bareSide) {
      h.useScaledCopies(PhotoCopies::WidestScreen());
      QString error;
      if (!h.start(PhotoPrelude(1), &error, 120000, kPhotosDrawn))
        return state.SkipWithError(error.toUtf8().constData());
      for (int k = 0; k < 80 && !h.js(AllDrawn(kCanvas)).toBool(); ++k) {
        h.js(QStringLiteral("LoomsteadEditor.canvasScroll.scrollBy(300)"));
        h.waitFor(kPhotosDrawn, 120000);
        Paint(h.view());
      }
      if (!h.js(AllDrawn(kCanvas)).toBool()) return state.SkipWithError("not every photo was drawn");
    } else {
      h.useBareNetwork();
      QString bare = QStringLiteral("<html><body>");
      for (const QString& src : sources)
        bare += QStringLiteral("<div style=\"width:50%;margin-left:50%\"><p>Photo</p><img src=\"layout/%1\" "
                               "style=\"width:100%\"></div>")
                    .arg(src);
      if (!h.loadOnly(bare + QStringLiteral("</body></html>"), nullptr) ||
          !h.waitFor(AllDrawn(QStringLiteral("document")), 120000))
        return state.SkipWithError("the bare view did not show the photos");
      for (int k = 0; k < 80; ++k) {
        h.js(QStringLiteral("scrollBy(0, 300)"));
        Paint(h.view());
      }
    }
    state.counters["peak_mb"] = PeakMeter::ProcessPeakMb();
    state.counters["rss_mb"] = PeakMeter::ProcessMb();
  }
  state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_PhotosMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// BM_InlineGate: the gate's own cost on the page of an older project that
// holds its 20 photos inline, as the canvas shows them (each data: address
// under the gate's scheme, answered by a copy the program makes), against
// a bare view of the same document with the data: addresses, which its
// engine decodes itself; the same view, size and columns on both sides,
// made and shown, timed from the load until the window's photos are drawn
// and it is painted, in turns first. Medians of ours_ms, bare_ms and the
// pairs' ratio; the longest the interface's thread went without answering
// (ours_stall_ms, bare_stall_ms); the growth of the peak resident size.
void BM_InlineGate(benchmark::State& state) {
  EditorApp();
  state.SetLabel("a page of 20 inline photos through the program's picture gate (copies made) vs a bare view "
                 "decoding the data: addresses itself, until the window's photos are drawn and painted; in turns first");
  const auto page = [](bool gated) {
    QString html = QStringLiteral("<html><body>");
    for (const QString& src : PhotoSources(true)) {
      const QString address =
          gated ? QLatin1String(EditorNetworkAccess::kInlineScheme) + QLatin1Char(':') + src.mid(5) : src;
      html += QStringLiteral("<div style=\"width:50%;margin-left:50%\"><p>Photo</p><img src=\"%1\" "
                             "style=\"width:100%\"></div>")
                  .arg(address);
    }
    return html + QStringLiteral("</body></html>");
  };
  const QString gatedPage = page(true), barePage = page(false);
  Pairs time, stall, peak;
  double onScreen = 0, bareOnScreen = 0;
  for (auto _ : state) {
    const bool oursFirst = time.ratios.size() % 2 == 0;
    std::unique_ptr<BareSide> ours, bare;
    if (oursFirst) ours.reset(new BareSide(gatedPage, WindowSize(), true));
    bare.reset(new BareSide(barePage, WindowSize()));
    if (!oursFirst) ours.reset(new BareSide(gatedPage, WindowSize(), true));
    if (!ours->ok) return state.SkipWithError("the gated view did not show the photos");
    if (!bare->ok) return state.SkipWithError("the bare view did not show the photos");
    time.add(ours->ms, bare->ms);
    stall.add(ours->stallMs, bare->stallMs);
    peak.add(ours->peakMb, bare->peakMb);
    onScreen += ours->onScreen;
    bareOnScreen += bare->onScreen;
  }
  const double n = static_cast<double>(state.iterations());
  time.report(state, "ours_ms", "bare_ms");
  state.counters["ours_stall_ms"] = Median(stall.ours);
  state.counters["bare_stall_ms"] = Median(stall.anchor);
  state.counters["ours_peak_mb"] = Median(peak.ours);
  state.counters["bare_peak_mb"] = Median(peak.anchor);
  state.counters["on_screen"] = onScreen / n;
  state.counters["bare_on_screen"] = bareOnScreen / n;
  state.counters["dpi"] = 96 * Density();
  state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_InlineGate)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Offscreen at 96 DPI unless told otherwise (bench/photo-rows.sh runs the
  // photo rows under Xvfb at 96 and 192 DPI).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
  benchmark::Initialize(&argc, argv);
  EditorApp();
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

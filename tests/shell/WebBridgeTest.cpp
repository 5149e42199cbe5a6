// The page bridge and the web-browser receiver inside a real web view: the
// round trip page -> program -> page, the escaping of what the page is sent,
// and that the bridge serves nothing but the editor's own document.
#include "QtTestApp.h"
#include "ShellFixture.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "EditorWebPage.h"
#include "FileSystem.h"
#include "MyWebViewDelegate.h"
#include "PageMessage.h"
#include "WebBrowser.h"
#include "interfaces/IWireframeChooser.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QEvent>
#include <QPixmap>
#include <QPixmapCache>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QThread>
#include <QVariant>
#include <QWindow>
#include <QPaintEvent>
#include <QtWebKit/QWebElement>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

using shelltest::ErrorLog;

// Receiver 99000: 99100 asks the page something and answers with its reply;
// 99101 records its params.
class PageAsker : public MessageReceiver {
 public:
  explicit PageAsker(DispatcherManager* d) : MessageReceiver(d) {
    Register(99100, [this](const std::string& params) {
      Json::Value reply(Json::objectValue);
      reply["page"] = SendToPage(Dispatcher(), 14201, params);
      return WriteJson(reply);
    });
    Register(99101, [this](const std::string& params) {
      seen.push_back(params);
      return std::string("{\"ok\":true}\n");
    });
  }
  std::vector<std::string> seen;
};

// Receiver 32000 as far as the bridge uses it.
class PagesStandIn : public MessageReceiver {
 public:
  explicit PagesStandIn(DispatcherManager* d) : MessageReceiver(d) {
    Register(32100, [this](const std::string&) {
      ++currentPageLoads;
      return std::string();
    });
  }
  int currentPageLoads = 0;
};

class WebBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library = shelltest::MakeLibrary();
    ASSERT_TRUE(platform::EnsureWorkingFolder());
    log = std::make_unique<ErrorLog>(&bus);
    files = std::make_unique<FileSystem>(&bus);
    asker = std::make_unique<PageAsker>(&bus);
    pages = std::make_unique<PagesStandIn>(&bus);
    bus.Attach(19000, log.get());
    bus.Attach(13000, files.get());
    bus.Attach(99000, asker.get());
    bus.Attach(32000, pages.get());
    view = std::make_unique<QWebView>();
    view->resize(800, 600);
    label = new QLabel(view.get());
    browser = std::make_unique<WebBrowser>(&bus, view.get(), label);
    bus.Attach(14000, browser.get());
    QObject::connect(browser->page()->mainFrame(), &QWebFrame::loadFinished, [this](bool) { ++loads; });
  }

  void TearDown() override {
    for (int id : {14000, 32000, 99000, 13000, 19000}) bus.Detach(id);
    browser.reset();
    view.reset();
    platform::SetDesktopLauncher(platform::DesktopLauncher());
  }

  void loadEditor() {
    const int before = loads;
    BusCall(&bus, 14000, 14102, std::string());
    ASSERT_TRUE(qttest::WaitFor([&] { return loads > before; }));
  }

  QVariant eval(const QString& script) { return browser->page()->mainFrame()->evaluateJavaScript(script); }
  QString jsString(const std::string& text) {
    // A script literal for text, made by the page's own JSON reader.
    Json::Value v(text);
    return QString::fromStdString(WriteJson(v)).trimmed();
  }

  std::string library;
  DispatcherManager bus;
  std::unique_ptr<ErrorLog> log;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<PageAsker> asker;
  std::unique_ptr<PagesStandIn> pages;
  std::unique_ptr<QWebView> view;
  QLabel* label = nullptr;
  std::unique_ptr<WebBrowser> browser;
  int loads = 0;
};

TEST_F(WebBridgeTest, ConstructionCopiesTheEditorIntoTheWorkingFolder) {
  EXPECT_TRUE(boost::filesystem::exists(platform::WorkingFolder() + "/editor/index.html"));
}

TEST_F(WebBridgeTest, RoundTripFromThePageThroughTheProgramBackToThePage) {
  loadEditor();
  EXPECT_EQ(eval("bridgeKind()").toString(), QStringLiteral("object"));
  const QString reply = eval("sendThroughBridge(99000, 99100, {word: 'h\\u00e9 \"quoted\"'})").toString();
  const Json::Value answer = ParseJson(reply.toStdString());
  // The page got the params text as the program wrote it and echoed it.
  const Json::Value envelope = ParseJson(json::GetString(answer, "page"));
  EXPECT_EQ(json::GetInt(envelope, "method"), 14201);
  EXPECT_EQ(json::GetString(envelope, "params"), "{\"word\":\"h\xc3\xa9 \\\"quoted\\\"\"}\n");
}

TEST_F(WebBridgeTest, EnvelopeMembersBecomeCodesOrAreRefused) {
  loadEditor();
  struct Case {
    const char* envelope;
    bool dispatched;
    const char* params;
  };
  const Case cases[] = {
      {"{\"controller\": 99000, \"method\": 99101, \"params\": {\"a\": 1}}", true, "{\"a\":1}\n"},
      {"{\"controller\": 99000.9, \"method\": 99101.2, \"params\": {}}", true, "{}\n"},
      {"{\"controller\": 99000, \"method\": 99101}", true, "null\n"},
      {"{\"controller\": \"99000\", \"method\": 99101}", false, ""},
      {"{\"controller\": 99000, \"method\": [99101]}", false, ""},
      {"{\"controller\": 99000, \"method\": 1e20}", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.envelope);
    asker->seen.clear();
    const QString reply = eval(QStringLiteral("sendRaw(%1)").arg(jsString(c.envelope))).toString();
    if (c.dispatched) {
      ASSERT_EQ(asker->seen.size(), 1u);
      EXPECT_EQ(asker->seen[0], c.params);
      EXPECT_EQ(reply, QStringLiteral("{\"ok\":true}\n"));
    } else {
      EXPECT_TRUE(asker->seen.empty());
      EXPECT_EQ(reply, QString());
    }
  }
  // Not JSON: controller 0, method 0, which nobody has; the page gets its
  // payload back.
  EXPECT_EQ(eval("sendRaw('no json')").toString(), QStringLiteral("null\n"));
  EXPECT_TRUE(log->logged("controller/interface with code 0"));
  // true reads as 1.
  log->messages.clear();
  eval("sendRaw('{\"controller\": true, \"method\": 5}')");
  EXPECT_TRUE(log->logged("controller/interface with code 1 attached"));
}

// A receiver that fails outside its handlers must not unwind into the page's
// script engine: the page gets an empty answer and the failure is logged.
TEST_F(WebBridgeTest, AFailingReceiverAnswersThePageWithNothing) {
  struct Failing : MessageReceiver {
    using MessageReceiver::MessageReceiver;
    void Receive(int, std::string&) override { throw std::runtime_error("disk gone"); }
  } failing(&bus);
  bus.Attach(99500, &failing);
  loadEditor();
  QString reply;
  EXPECT_NO_THROW(reply = eval("sendRaw('{\"controller\": 99500, \"method\": 99501}')").toString());
  bus.Detach(99500);
  EXPECT_EQ(reply, QString());
  EXPECT_TRUE(log->logged("A page message could not be handled: disk gone"));
  // The bridge still serves the next message.
  asker->seen.clear();
  eval("sendRaw('{\"controller\": 99000, \"method\": 99101}')");
  EXPECT_EQ(asker->seen.size(), 1u);
}

TEST_F(WebBridgeTest, ThePageReceivesExactlyTheTextItWasSent) {
  loadEditor();
  const std::string texts[] = {
      "{\"method\":14201,\"params\":\"it's\"}\n",
      "{\"method\":14201,\"params\":\"back\\\\slash \\\"quote\\\"\"}\n",
      std::string("{\"method\":14201,\"params\":\"tab\tcr\rlf\nnul-ish\x01\x1f\"}\n"),
      "{\"method\":14201,\"params\":\"line\xe2\x80\xa8sep\xe2\x80\xa9para\"}\n",
      "{\"method\":14202,\"params\":\"<div class='a'>\xc3\xa9\xe6\x97\xa5</div></script>\"}\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(BusCall(&bus, 14000, 14100, text), text);
  }
}

// The text goes across the bridge object, not inside a script: the page's
// receiver call reads it once, a message sent while the page answers another
// gets its own text, and nothing is left behind for a later reader.
TEST_F(WebBridgeTest, MessagesCrossTheBridgeOnceAndNestedOnesKeepTheirOwnText) {
  loadEditor();
  EXPECT_EQ(eval("typeof nativeApp.takePageMessage_").toString(), QStringLiteral("function"));

  // A large message with every character that needs care in a script; its
  // params text crosses apart from the envelope, unescaped.
  std::string big = "{\"method\":14201,\"params\":\"";
  while (big.size() < 4000000) big += "<p class=\\\"a\\\">it's \\\\ \xc3\xa9\xe2\x80\xa8\t</p>";
  big += "\"}\n";
  EXPECT_EQ(BusCall(&bus, 14000, 14100, big), json::GetString(ParseJson(big), "params"));
  EXPECT_EQ(eval("received[received.length - 1]").toString(), QStringLiteral("{\"method\":14201}\n"));
  EXPECT_EQ(eval("nativeApp.takePageMessage_()").toString(), QString());

  // While the page answers the outer message it asks the program, which
  // sends it an inner one.
  eval(
      "var nested = []; var plain = messageReceiver;"
      "messageReceiver = function (t) {"
      "  if (t.indexOf('outer') >= 0) nested.push(sendThroughBridge(99000, 99100, 'inner'));"
      "  nested.push(t); return plain(t); };");
  const std::string outer = "{\"method\":14201,\"params\":\"outer\"}\n";
  EXPECT_EQ(BusCall(&bus, 14000, 14100, outer), outer);
  ASSERT_EQ(eval("nested.length").toInt(), 3);
  EXPECT_EQ(json::GetString(ParseJson(eval("nested[0]").toString().toStdString()), "params"), "\"inner\"\n");
  EXPECT_EQ(json::GetString(ParseJson(eval("JSON.parse(nested[1]).page").toString().toStdString()), "params"),
            "\"inner\"\n");
  EXPECT_EQ(eval("nested[2]").toString().toStdString(), outer);
  EXPECT_EQ(eval("nativeApp.takePageMessage_()").toString(), QString());

  // A page without a receiver answers nothing and keeps nothing.
  eval("delete window.messageReceiver; messageReceiver = undefined;");
  EXPECT_EQ(BusCall(&bus, 14000, 14100, outer), "");
  EXPECT_EQ(eval("nativeApp.takePageMessage_()").toString(), QString());
}

// A long message and its reply cross in parts: no character is cut in two,
// in UTF-8 on the way in or in UTF-16 on the way back, and none is lost,
// wherever it falls around the first cut or a later one, written as it is
// or as an escape. A U+FEFF that began a part was taken for a byte-order
// mark and dropped. The params text crosses apart from its envelope and is
// cut from its own start; the page echoes it, as one text and in pieces.
TEST_F(WebBridgeTest, LongMessagesCrossInPartsWithEveryCharacterWhole) {
  loadEditor();
  const std::string head = "{\"method\":14201,\"params\":\"";
  const struct {
    const char* name;
    std::string written;  // in the envelope
    std::string bytes;    // in the params text
  } characters[] = {{"U+E9", "\xc3\xa9", "\xc3\xa9"},
                    {"U+65E5", "\xe6\x97\xa5", "\xe6\x97\xa5"},
                    {"U+FEFF", "\xef\xbb\xbf", "\xef\xbb\xbf"},
                    {"U+1F600", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
                    {"escaped U+65E5", "\\u65e5", "\xe6\x97\xa5"},
                    {"escaped quote", "\\\"", "\""},
                    {"escaped U+1F600", "\\ud83d\\ude00", "\xf0\x9f\x98\x80"}};
  for (bool pieces : {false, true}) {
    eval(pieces ? "echoInPieces = true" : "echoInPieces = false");
    for (int cut = 1; cut <= 2; ++cut) {
      for (const auto& c : characters) {
        for (size_t before = 0; before <= c.bytes.size(); ++before) {
          // The character starts `before` bytes ahead of the cut; ASCII
          // ahead of it, so that its bytes and its UTF-16 units fall alike.
          const std::string ahead(cut * PageMessage::kPartLength - before, 'a');
          // The second copy lies whole inside the part, away from any cut
          // (each message crosses the engine twice: they are kept short).
          const std::string after(4096, 'b');
          const std::string params = ahead + c.bytes + after + c.bytes;
          const std::string text = head + ahead + c.written + after + c.written + "\"}\n";
          SCOPED_TRACE(std::string(c.name) + " at -" + std::to_string(before) + " of cut " + std::to_string(cut) +
                       (pieces ? " in pieces" : ""));
          const std::string echoed = BusCall(&bus, 14000, 14100, text);
          const auto differ = std::mismatch(echoed.begin(), echoed.end(), params.begin(), params.end());
          EXPECT_TRUE(echoed == params) << "the echo of " << params.size() << " bytes has " << echoed.size()
                                        << ", first unlike at " << (differ.first - echoed.begin());
        }
      }
    }
  }
  EXPECT_EQ(eval("nativeApp.takePageMessage_()").toString(), QString());
}

TEST_F(WebBridgeTest, SendMessageNeedsAMethodAndALoadedEditor) {
  // Before any page is loaded.
  EXPECT_EQ(BusCall(&bus, 14000, 14100, std::string("{\"method\":14219}\n")), "");
  loadEditor();
  log->messages.clear();
  EXPECT_EQ(BusCall(&bus, 14000, 14100, std::string("{\"params\":\"x\"}\n")), "");
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0], "Missing \"method\" param on SendMessage");
  EXPECT_EQ(eval("received.length").toInt(), 0);
}

TEST_F(WebBridgeTest, SnippetsAndElementStylesReachThePage) {
  boost::filesystem::create_directories(library + "/draggable_snippets/sub");
  std::ofstream(library + "/draggable_snippets/b.html") << "<p>b</p>";
  std::ofstream(library + "/draggable_snippets/a.html") << "<p class=\"a\">a's</p>\n";
  std::ofstream(library + "/draggable_snippets/sub/c.html") << "<p>c</p>";
  loadEditor();
  BusCall(&bus, 14000, 14101, std::string());
  BusCall(&bus, 14000, 14103, std::string());  // no project receiver: empty styles
  ASSERT_EQ(eval("received.length").toInt(), 3);
  const Json::Value first = ParseJson(eval("received[0]").toString().toStdString());
  EXPECT_EQ(json::GetInt(first, "method"), 14202);
  EXPECT_EQ(json::GetString(first, "params"), "<p class=\"a\">a's</p>\n");
  EXPECT_EQ(json::GetString(ParseJson(eval("received[1]").toString().toStdString()), "params"), "<p>b</p>");
  const Json::Value css = ParseJson(eval("received[2]").toString().toStdString());
  EXPECT_EQ(json::GetInt(css, "method"), 14203);
  EXPECT_EQ(json::GetString(css, "params"), "{\"elementsCss\":\"\"}\n");
}

TEST_F(WebBridgeTest, OnlyTheEditorDocumentGetsTheBridge) {
  shelltest::DesktopCalls& desktop = shelltest::RecordDesktop();
  loadEditor();
  const QUrl editor = browser->bridge()->editorUrl();
  EXPECT_EQ(browser->page()->mainFrame()->url(), editor);

  // The page may not take the view elsewhere.
  const std::string other = testenv::MakeTempDir("other") + "/evil.html";
  std::ofstream(other) << "<html><body>evil</body></html>";
  eval(QStringLiteral("window.location.href = %1")
           .arg(jsString(QUrl::fromLocalFile(QString::fromStdString(other)).toString().toStdString())));
  qttest::ProcessEvents(300);
  EXPECT_EQ(browser->page()->mainFrame()->url(), editor);

  // A followed link goes to the desktop browser, an in-page one stays.
  eval("document.getElementById('outside').click()");
  qttest::WaitFor([&] { return !desktop.urls.empty(); });
  qttest::ProcessEvents(200);
  ASSERT_EQ(desktop.urls.size(), 1u);
  EXPECT_EQ(desktop.urls[0], "https://example.org/help");
  EXPECT_EQ(browser->page()->mainFrame()->url().adjusted(QUrl::RemoveFragment), editor);
  eval("document.getElementById('inside').click()");
  qttest::ProcessEvents(200);
  EXPECT_EQ(desktop.urls.size(), 1u);

  // A document that is not the editor's gets no bridge and no messages.
  browser->page()->mainFrame()->setHtml(
      QStringLiteral("<html><script>function messageReceiver(t){return 'leak';}</script></html>"),
      QUrl(QStringLiteral("about:blank")));
  qttest::ProcessEvents(200);
  EXPECT_EQ(eval("typeof window.nativeApp").toString(), QStringLiteral("undefined"));
  EXPECT_EQ(BusCall(&bus, 14000, 14100, std::string("{\"method\":14219}\n")), "");
  asker->seen.clear();
  EXPECT_EQ(browser->bridge()->messageDispatch_(QStringLiteral("{\"controller\":99000,\"method\":99101}")), QString());
  EXPECT_TRUE(asker->seen.empty());
}

// A page file of the editor's own folder (every page's html is written
// there) must never become a live frame of the editor: sub-frames load
// nothing but about:blank, whether made with a src or navigated later.
TEST_F(WebBridgeTest, SubFramesLoadNothingButAboutBlank) {
  loadEditor();
  const QString folder = browser->bridge()->editorUrl().adjusted(QUrl::RemoveFilename).toLocalFile();
  boost::filesystem::create_directories(folder.toStdString() + "layout");
  const std::string pageFile = folder.toStdString() + "layout/hostile-page.html";
  std::ofstream(pageFile) << "<html><body>PAGEFILE<script>parent.framed = 1;</script></body></html>";
  const std::string outside = testenv::MakeTempDir("frame") + "/outside.html";
  std::ofstream(outside) << "<html><body>PAGEFILE</body></html>";
  const QString pageUrl = QUrl::fromLocalFile(QString::fromStdString(pageFile)).toString();
  const struct {
    const char* name;
    QString url;
  } cases[] = {
      {"relative page file", QStringLiteral("layout/hostile-page.html")},
      {"page file", pageUrl},
      {"page file with a fragment", pageUrl + QStringLiteral("#x")},
      {"file outside", QUrl::fromLocalFile(QString::fromStdString(outside)).toString()},
      {"data", QStringLiteral("data:text/html,<p>PAGEFILE</p>")},
  };
  const auto framesShowPageFiles = [this] {
    for (QWebFrame* child : browser->page()->mainFrame()->childFrames())
      if (child->toPlainText().contains(QStringLiteral("PAGEFILE"))) return true;
    return false;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eval(QStringLiteral("(function(){ var f = document.createElement('iframe'); f.className = 'probe'; f.src = %1;"
                        " document.body.appendChild(f); })()")
             .arg(jsString(c.url.toStdString())));
    eval(QStringLiteral("(function(){ var f = document.createElement('iframe'); f.className = 'probe';"
                        " document.body.appendChild(f); f.contentWindow.location.href = %1; })()")
             .arg(jsString(c.url.toStdString())));
    qttest::ProcessEvents(400);
    EXPECT_FALSE(framesShowPageFiles());
    EXPECT_NE(eval("window.framed").toInt(), 1);
    eval(
        "Array.prototype.slice.call(document.querySelectorAll('iframe.probe')).forEach("
        "function (f) { f.parentNode.removeChild(f); })");
  }
  // The editor's own frames, written by its scripts, still work.
  eval(
      "(function(){ var f = document.createElement('iframe'); f.id = 'own'; document.body.appendChild(f);"
      " f.contentDocument.open(); f.contentDocument.write('<p>written</p>'); f.contentDocument.close(); })()");
  qttest::WaitFor([&] {
    return eval("document.getElementById('own').contentDocument.body.textContent").toString() ==
           QStringLiteral("written");
  });
  EXPECT_EQ(eval("document.getElementById('own').contentDocument.body.textContent").toString(),
            QStringLiteral("written"));
  EXPECT_EQ(browser->page()->mainFrame()->url(), browser->bridge()->editorUrl());
}

TEST_F(WebBridgeTest, EncipheredScriptsRunInTheKeyFileOrderAfterEveryLoad) {
  const std::string sources = testenv::MakeTempDir("scripts");
  const char* names[] = {"s1.js", "s2.js", "s3.js"};
  const char* letters[] = {"c", "a", "b"};
  QStringList args{QStringLiteral("--out"), QString::fromStdString(library + "/editor-scripts")};
  for (int i = 0; i < 3; ++i) {
    std::ofstream(sources + "/" + names[i]) << "window.order = (window.order || '') + '" << letters[i] << "';";
    args << QString::fromStdString(sources + "/" + names[i]);
  }
  ASSERT_EQ(QProcess::execute(QStringLiteral(LP_ENCIPHER_TOOL), args), 0);

  loadEditor();
  EXPECT_TRUE(qttest::WaitFor([&] { return pages->currentPageLoads == 1; }));
  EXPECT_EQ(eval("window.order").toString(), QStringLiteral("cab"));
  loadEditor();
  EXPECT_TRUE(qttest::WaitFor([&] { return pages->currentPageLoads == 2; }));
  EXPECT_EQ(eval("window.order").toString(), QStringLiteral("cab"));
}

// After an open the editor's scripts and the current page's first drawing
// ran in one event of the interface thread: seconds on a busy machine, the
// window answering nothing. The scripts run one a turn of the event loop
// and the page is shown on the turn after them, once for each document.
TEST_F(WebBridgeTest, TheCurrentPageIsShownOnTheEventLoopsTurnAfterTheScriptsRan) {
  struct Case {
    const char* what;
    bool anotherLoadAtTheEnd;  // a new document asked for before the turn came
  } cases[] = {{"one load", false}, {"a load asked for as the first ended", true}};
  const std::string sources = testenv::MakeTempDir("scripts");
  std::ofstream(sources + "/s1.js") << "window.pageScripts = 'first';";
  std::ofstream(sources + "/s2.js") << "window.pageScripts += ' second';";
  ASSERT_EQ(QProcess::execute(QStringLiteral(LP_ENCIPHER_TOOL),
                              {QStringLiteral("--out"), QString::fromStdString(library + "/editor-scripts"),
                               QString::fromStdString(sources + "/s1.js"), QString::fromStdString(sources + "/s2.js")}),
            0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int shownBefore = pages->currentPageLoads;
    const int loadsBefore = loads;
    int shownAtTheEnd = -1;
    QString orderAtTheEnd;
    bool asked = false;
    const QMetaObject::Connection atTheEnd =
        QObject::connect(browser->page()->mainFrame(), &QWebFrame::loadFinished, [&](bool) {
          if (shownAtTheEnd >= 0) return;
          shownAtTheEnd = pages->currentPageLoads - shownBefore;
          orderAtTheEnd = eval("window.pageScripts").toString();
          if (c.anotherLoadAtTheEnd && !asked) {
            asked = true;
            BusCall(&bus, 14000, 14102, std::string());
          }
        });
    BusCall(&bus, 14000, 14102, std::string());
    const int documents = c.anotherLoadAtTheEnd ? 2 : 1;
    ASSERT_TRUE(qttest::WaitFor([&] { return loads - loadsBefore >= documents; }));
    QObject::disconnect(atTheEnd);
    EXPECT_EQ(shownAtTheEnd, 0) << "shown within the load's end";
    EXPECT_EQ(orderAtTheEnd, QStringLiteral("first")) << "the scripts at the load's end";
    // The page of the last document only, once.
    ASSERT_TRUE(qttest::WaitFor([&] { return pages->currentPageLoads - shownBefore >= 1; }));
    const int turnsBefore = loads;
    loadEditor();
    ASSERT_TRUE(qttest::WaitFor([&] { return pages->currentPageLoads - shownBefore >= 2; }));
    EXPECT_EQ(loads - turnsBefore, 1);
    EXPECT_EQ(pages->currentPageLoads - shownBefore, 2) << "a page shown for a document no longer there";
    EXPECT_EQ(eval("window.pageScripts").toString(), QStringLiteral("first second"));
  }
}

// A script that cannot be opened is reported and skipped; the others still
// run in their order, at every load.
TEST_F(WebBridgeTest, AScriptThatCannotBeOpenedIsReportedAndTheOthersRun) {
  const std::string sources = testenv::MakeTempDir("scripts");
  const std::string out = library + "/editor-scripts";
  QStringList args{QStringLiteral("--out"), QString::fromStdString(out)};
  const char* names[] = {"s1.js", "s2.js", "s3.js"};
  for (int i = 0; i < 3; ++i) {
    std::ofstream(sources + "/" + names[i]) << "window.order = (window.order || '') + '" << i << "';";
    args << QString::fromStdString(sources + "/" + names[i]);
  }
  ASSERT_EQ(QProcess::execute(QStringLiteral(LP_ENCIPHER_TOOL), args), 0);
  ASSERT_TRUE(boost::filesystem::remove(out + "/s2.js.enc"));

  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    const int shown = pages->currentPageLoads;
    loadEditor();
    EXPECT_TRUE(qttest::WaitFor([&] { return pages->currentPageLoads > shown; }));
    EXPECT_EQ(eval("window.order").toString(), QStringLiteral("02"));
    EXPECT_TRUE(log->logged("The editor script s2.js.enc cannot be opened"));
  }
}

TEST_F(WebBridgeTest, MissingEditorShowsANoticeInsteadOfAPage) {
  boost::filesystem::remove_all(platform::WorkingFolder() + "/editor");
  loadEditor();
  EXPECT_TRUE(log->logged("The editor page is missing"));
  EXPECT_TRUE(browser->page()->mainFrame()->toPlainText().contains(QStringLiteral("could not be loaded")));
  EXPECT_EQ(eval("typeof window.nativeApp").toString(), QStringLiteral("undefined"));
  EXPECT_FALSE(browser->bridge()->isAnimating());
}

// A new project or another open left the last project's pictures and
// documents in the engine's and Qt's caches: memory stayed near the peak.
TEST_F(WebBridgeTest, AnEditorThatReplacedAnotherGivesTheCachesBack) {
  loadEditor();
  BusCall(&bus, 14000, 14105, std::string());
  loadEditor();
  QPixmap held(16, 16);
  held.fill(Qt::red);
  const QString key = QStringLiteral("held-by-the-project-before");
  ASSERT_TRUE(QPixmapCache::insert(key, held));
  BusCall(&bus, 14000, 14105, std::string());
  EXPECT_TRUE(qttest::WaitFor([&] {
    QPixmap found;
    return !QPixmapCache::find(key, &found);
  }));
}

// What the last document left goes back a second after an open has shown
// its page; where that document showed no picture (the first open after
// the start, a new project), the page stays as it was painted. Emptying
// the engine's font cache there restyled and laid out every document
// again and repainted the whole window (and discarded the page's compiled
// scripts): the window was drawn a second time, a second after the page
// had shown. (A document that showed pictures gives them back through the
// script heap's collection, which comes with that: the photo memory
// test.)
TEST_F(WebBridgeTest, GivingTheCachesBackRepaintsNothingOfThePageShown) {
  struct PaintWatch : QObject {
    std::vector<QRect> painted;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(event)->rect());
      return false;
    }
  };
  // Paints reach the view on a real display only.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs an X display";
  view->show();
  loadEditor();
  BusCall(&bus, 14000, 14105, std::string());
  loadEditor();
  eval(QStringLiteral("document.body.innerHTML = '<span id=\"mark\" style=\"color: red\">x</span>' +"
                      " '<p>' + 'Text of the page shown. '.repeat(200) + '</p>';"));
  PaintWatch watch;
  view->installEventFilter(&watch);
  ASSERT_TRUE(qttest::WaitFor([&] { return !watch.painted.empty(); }));
  ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("held-by-the-project-before"), QPixmap(4, 4)));
  BusCall(&bus, 14000, 14105, std::string());
  ASSERT_TRUE(qttest::WaitFor([&] {
    QPixmap found;
    return !QPixmapCache::find(QStringLiteral("held-by-the-project-before"), &found);
  }));
  // Whatever the release left to lay out and paint comes with the next
  // paint, which this small change asks for.
  watch.painted.clear();
  eval(QStringLiteral("document.body.offsetHeight; document.getElementById('mark').style.color = 'blue';"));
  ASSERT_TRUE(qttest::WaitFor([&] { return !watch.painted.empty(); }));
  view->removeEventFilter(&watch);
  const QRect mark = view->page()->mainFrame()->findFirstElement(QStringLiteral("#mark")).geometry();
  for (const QRect& rect : watch.painted) {
    SCOPED_TRACE(testing::Message() << "painted " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                    << rect.height() << "; the mark at " << mark.x() << "," << mark.y());
    EXPECT_LT(rect.width() * rect.height(), view->width() * view->height() / 4);
  }
}

// Another open sets the editor's document again. The editor's own files
// (style sheets, fonts) and the project's pictures, named by their bytes,
// are the same: the engine's cache serves them instead of their being read
// and decoded again before the page shows. A document that loaded a file
// from elsewhere (a picture a page names by its path) or of the wireframe
// theme (each project fills that folder anew, under the names its
// wireframe gives) empties the caches first: that file may have changed
// since.
TEST_F(WebBridgeTest, AnEditorThatReplacedAnotherTakesWhatCannotHaveChangedFromTheCache) {
  const std::string folder = platform::WorkingFolder() + "/editor";
  const std::string outside = testenv::MakeTempDir("outside") + "/logo.png";
  {
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(QString::fromStdString(outside), "PNG"));
  }
  struct Case {
    const char* sheet;  // a style sheet in the editor's folder, new to the engine
    const char* body;   // what the document shows besides
    int sheetReads;     // reads of the sheet after two loads of the document
  };
  const std::string themeSheet = std::string("layout/") + IWireframeChooser::kThemePrefix + "theme.css";
  boost::filesystem::create_directories(boost::filesystem::path(folder + "/" + themeSheet).parent_path());
  const std::string outsidePicture = "<img src=\"file://" + outside + "\">";
  const Case cases[] = {
      {"own.css", "", 1},
      {"project-picture.css", "<img src=\"layout/images/none.png\">", 1},
      {"outside-picture.css", outsidePicture.c_str(), 2},
      {themeSheet.c_str(), "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    {
      std::ofstream sheet(folder + "/" + c.sheet);
      sheet << "h1 { color: #204a87; }\n";
      std::ofstream page(folder + "/index.html");
      page << "<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"" << c.sheet << "\"></head>"
           << "<body><h1>Test editor page</h1>" << c.body << "</body></html>\n";
    }
    int sheetReads = 0;
    const QMetaObject::Connection counting = QObject::connect(
        browser->page()->networkAccessManager(), &QNetworkAccessManager::finished, [&](QNetworkReply* reply) {
          if (reply->url().path().endsWith(QLatin1Char('/') + QLatin1String(c.sheet))) ++sheetReads;
        });
    loadEditor();
    loadEditor();
    QObject::disconnect(counting);
    EXPECT_EQ(sheetReads, c.sheetReads);
    EXPECT_EQ(eval("getComputedStyle(document.querySelector('h1')).color").toString(),
              QStringLiteral("rgb(32, 74, 135)"));
  }
}

// The page files the canvas has not asked for are written once the editor
// has stopped loading and painted, never inside its start.
TEST_F(WebBridgeTest, ThePageFilesNotAskedForAreWrittenAfterTheEditorStarted) {
  struct ProjectStandIn : MessageReceiver {
    explicit ProjectStandIn(DispatcherManager* d) : MessageReceiver(d) {
      Register(10114, [this](const std::string& params) {
        asks.push_back(params);
        return std::string("{\"success\":true}\n");
      });
    }
    std::vector<std::string> asks;
  } project(&bus);
  bus.Attach(10000, &project);
  loadEditor();
  BusCall(&bus, 14000, 14105, std::string());
  EXPECT_TRUE(project.asks.empty());
  EXPECT_TRUE(qttest::WaitFor([&] { return !project.asks.empty(); }));
  ASSERT_EQ(project.asks.size(), 1u);
  EXPECT_EQ(project.asks[0], "{}\n");
  bus.Detach(10000);
}

TEST_F(WebBridgeTest, SpinnerTurnsOnlyWhileRunningAndShown) {
  EXPECT_EQ(MyWebViewDelegate::NextAngle(0), 15);
  EXPECT_EQ(MyWebViewDelegate::NextAngle(330), 345);
  EXPECT_EQ(MyWebViewDelegate::NextAngle(345), 0);

  view->show();
  MyWebViewDelegate* bridge = browser->bridge();
  BusCall(&bus, 14000, 14105, std::string());
  EXPECT_FALSE(label->isVisible());
  // Stopped: no step, no picture.
  bridge->updateLoading();
  EXPECT_EQ(bridge->angle(), 0);

  // Nothing is drawn while the label is still hidden; the first frame
  // comes with the first step.
  bridge->startLoadingAnimation();
  EXPECT_TRUE(label->isVisible());
  EXPECT_TRUE(bridge->isAnimating());
  EXPECT_EQ(bridge->angle(), 0);
  BusCall(&bus, 14000, 14104, std::string());
  EXPECT_NE(bridge->angle(), 0);
  ASSERT_NE(label->pixmap(), nullptr);
  EXPECT_EQ(label->pixmap()->size(), QSize(72, 72));

  BusCall(&bus, 14000, 14105, std::string());
  EXPECT_FALSE(label->isVisible());
  EXPECT_FALSE(bridge->isAnimating());
  const int stoppedAt = bridge->angle();
  bridge->updateLoading();
  qttest::ProcessEvents(60);
  EXPECT_EQ(bridge->angle(), stoppedAt);
}

}  // namespace

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

// The spinner's frames once repainted the page under the label: each step
// that ran the event loop painted the loading page again.
TEST_F(WebBridgeTest, SpinnerFramesPaintTheLabelAloneNotThePageUnderIt) {
  label->resize(view->size());
  view->show();
  ASSERT_TRUE(qttest::WaitFor([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }));
  MyWebViewDelegate* bridge = browser->bridge();
  bridge->startLoadingAnimation();
  qttest::ProcessEvents(60);

  auto* viewPaints = new PaintCounter(view.get());
  auto* labelPaints = new PaintCounter(label);
  // The timer's frames while the event loop turns.
  const int angle = bridge->angle();
  ASSERT_TRUE(qttest::WaitFor([&] { return labelPaints->paints >= 3 && bridge->angle() != angle; }));
  // A step between two pieces of work, a frame being due, while the page
  // has something to paint.
  QElapsedTimer due;
  due.start();
  while (due.elapsed() < 40) QThread::msleep(5);
  view->update();
  const int before = bridge->angle();
  const int labelBefore = labelPaints->paints;
  BusCall(&bus, 14000, 14104, std::string());
  EXPECT_NE(bridge->angle(), before);
  // Nothing is painted inside the step; the new frame with the next turn
  // of the event loop, on the label alone.
  EXPECT_EQ(labelPaints->paints, labelBefore);
  EXPECT_TRUE(qttest::WaitFor([&] { return labelPaints->paints > labelBefore; }));
  EXPECT_EQ(viewPaints->paints, 0);

  // The page is painted again once the spinner stops.
  BusCall(&bus, 14000, 14105, std::string());
  EXPECT_TRUE(qttest::WaitFor([&] { return viewPaints->paints > 0; }));
}

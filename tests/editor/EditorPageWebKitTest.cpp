// Runs the editor page's test files in QtWebKit, the engine of the program.
// A C++ bridge is published as nativeApp the way the program publishes its
// own, and forwards to the fake program script; messages to the page go
// through messageReceiver('<escaped text>') exactly as SendMessage builds it.
// Each test file runs in a fresh view: load index.html with setHtml, add the
// fake program, the fixtures and the test file, evaluate the five bundles in
// the program's order, play 14106, wait for the page's start, run.

#include "EditorQt.h"
#include "TestEnv.h"
#include "TextEscape.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

QString ReadText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QString LibraryDir()
{
    const char* dir = std::getenv("LOOMSTEAD_LIBRARY_DIR");
    return QString::fromUtf8(dir ? dir : "");
}

// Script errors and console lines of the page.
class RecordingPage : public QWebPage {
public:
    using QWebPage::QWebPage;
    QStringList errors;

protected:
    void javaScriptConsoleMessage(const QString& message, int line, const QString& source) override
    {
        // Policy refusals in the canvas are the expected result of hostile
        // fixtures, not errors of the page.
        if (message.contains(QStringLiteral("Content Security Policy")))
            return;
        errors << QStringLiteral("%1:%2 %3").arg(source).arg(line).arg(message);
    }
};

// nativeApp: forwards the page's messages to the fake program's receivers.
class FakeBridge : public QObject {
    Q_OBJECT
public:
    explicit FakeBridge(QWebFrame* frame) : m_frame(frame) {}

public slots:
    QString messageDispatch_(const QString& text)
    {
        const std::string escaped = EscapeForScript(text.toUtf8().toStdString());
        const QVariant r = m_frame->evaluateJavaScript(
            QStringLiteral("FakeProgram.dispatch('%1')").arg(QString::fromUtf8(escaped.c_str())));
        return r.toString();
    }

private:
    QWebFrame* m_frame;
};

// nativeAppTest: SendMessage 14100 as the program does it.
class PageCaller : public QObject {
    Q_OBJECT
public:
    explicit PageCaller(QWebFrame* frame) : m_frame(frame) {}

public slots:
    QString sendToPage(const QString& text)
    {
        const std::string escaped = EscapeForScript(text.toUtf8().toStdString());
        const QVariant r = m_frame->evaluateJavaScript(
            QStringLiteral("messageReceiver('%1')").arg(QString::fromUtf8(escaped.c_str())));
        return r.type() == QVariant::String ? r.toString() : QString();
    }

private:
    QWebFrame* m_frame;
};

std::vector<std::string> TestFiles()
{
    std::vector<std::string> out;
    QDir dir(QStringLiteral(EDITOR_TEST_JS_DIR));
    for (const QString& f : dir.entryList(QStringList() << QStringLiteral("*.test.js"), QDir::Files, QDir::Name))
        out.push_back(f.toStdString());
    return out;
}

bool WaitFor(QWebFrame* frame, const QString& expr, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (frame->evaluateJavaScript(expr).toBool())
            return true;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

class EditorPageWebKit : public ::testing::TestWithParam<std::string> {};

TEST_P(EditorPageWebKit, TestFilePasses)
{
    EditorApp();
    const QString editorDir = LibraryDir() + QStringLiteral("/editor");
    const QString index = editorDir + QStringLiteral("/index.html");
    const QString html = ReadText(index);
    ASSERT_FALSE(html.isEmpty()) << "the built editor is missing: " << index.toStdString();

    QWebView view;
    view.resize(1400, 900);
    auto* page = new RecordingPage(&view);
    view.setPage(page);
    QWebFrame* frame = page->mainFrame();
    FakeBridge bridge(frame);
    PageCaller caller(frame);
    QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, [&]() {
        frame->addToJavaScriptWindowObject(QStringLiteral("nativeApp"), &bridge);
        frame->addToJavaScriptWindowObject(QStringLiteral("nativeAppTest"), &caller);
    });

    bool loaded = false;
    QEventLoop loop;
    QObject::connect(frame, &QWebFrame::loadFinished, [&](bool) { loaded = true; loop.quit(); });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    view.setHtml(html, QUrl::fromLocalFile(index));
    if (!loaded)
        loop.exec();
    ASSERT_TRUE(loaded) << "index.html did not load";

    const QString harness = QStringLiteral(EDITOR_TEST_HARNESS_DIR);
    for (const char* f : {"fixtures.js", "fake-program.js", "testlib.js"})
        frame->evaluateJavaScript(ReadText(harness + QLatin1Char('/') + QLatin1String(f)));
    frame->evaluateJavaScript(QStringLiteral("window.TEST_BUNDLE_DIR = '%1';")
                                  .arg(QUrl::fromLocalFile(QStringLiteral(EDITOR_BUNDLE_DIR)).toString()));
    const QString testFile = QStringLiteral(EDITOR_TEST_JS_DIR) + QLatin1Char('/') + QString::fromStdString(GetParam());
    frame->evaluateJavaScript(ReadText(testFile));
    // The page bridge's isReady: the five bundles in load order, then 14106.
    for (const char* b : {"s3", "s4", "s1", "s5", "s2"}) {
        const QString text = ReadText(QStringLiteral(EDITOR_BUNDLE_DIR "/editor-%1.js").arg(QLatin1String(b)));
        ASSERT_FALSE(text.isEmpty()) << "bundle " << b << " missing";
        frame->evaluateJavaScript(text);
    }
    frame->evaluateJavaScript(QStringLiteral("FakeProgram.isReady()"));
    ASSERT_TRUE(WaitFor(frame, QStringLiteral("FakeProgram.ready()"), 15000))
        << "the page did not finish starting; calls: "
        << frame->evaluateJavaScript(QStringLiteral("JSON.stringify(FakeProgram.calls.map(function (c) { return c.method; }))")).toString().toStdString()
        << " errors: " << page->errors.join(QStringLiteral("; ")).toStdString();

    const int settle = frame->evaluateJavaScript(QStringLiteral("T.settleMs")).toInt();
    WaitFor(frame, QStringLiteral("false"), settle);
    const QString resultText = frame->evaluateJavaScript(QStringLiteral("JSON.stringify(T.run())")).toString();
    const QJsonObject result = QJsonDocument::fromJson(resultText.toUtf8()).object();
    ASSERT_FALSE(result.isEmpty()) << "no results: " << resultText.toStdString();
    EXPECT_GT(result.value(QStringLiteral("count")).toInt(), 0);
    QJsonArray failed = result.value(QStringLiteral("failed")).toArray();
    if (frame->evaluateJavaScript(QStringLiteral("T.later.length")).toInt() > 0) {
        WaitFor(frame, QStringLiteral("false"), frame->evaluateJavaScript(QStringLiteral("T.thenMs")).toInt());
        const QJsonObject second = QJsonDocument::fromJson(
            frame->evaluateJavaScript(QStringLiteral("JSON.stringify(T.run(true))")).toString().toUtf8()).object();
        for (const QJsonValue& f : second.value(QStringLiteral("failed")).toArray())
            failed.append(f);
    }
    for (const QJsonValue& f : failed) {
        const QJsonObject o = f.toObject();
        ADD_FAILURE() << o.value(QStringLiteral("name")).toString().toStdString() << ": "
                      << o.value(QStringLiteral("message")).toString().toStdString();
    }

    // Screenshots at the widths the file asks for, kept as test artifacts.
    const QJsonArray widths = QJsonDocument::fromJson(
        frame->evaluateJavaScript(QStringLiteral("JSON.stringify(T.screenshotWidths)")).toString().toUtf8()).array();
    const QString shots = QStringLiteral(EDITOR_ARTIFACT_DIR);
    QDir().mkpath(shots);
    for (const QJsonValue& w : widths) {
        frame->evaluateJavaScript(QStringLiteral("T.showWidth(%1)").arg(w.toInt()));
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        frame->render(&painter);
        painter.end();
        const QString base = QString::fromStdString(GetParam()).section(QLatin1Char('.'), 0, 0);
        image.save(shots + QStringLiteral("/%1-qtwebkit-%2.png").arg(base).arg(w.toInt()));
    }
    EXPECT_TRUE(page->errors.isEmpty()) << "script errors: " << page->errors.join(QStringLiteral("; ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, EditorPageWebKit, ::testing::ValuesIn(TestFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n;
                             for (char c : info.param)
                                 n += (isalnum(static_cast<unsigned char>(c)) ? c : '_');
                             return n;
                         });

}  // namespace

#include "EditorPageWebKitTest.moc"

// The editor page in the real program: the main window on a temporary HOME
// loads the built editor (enciphered scripts, real bridge, real receivers),
// the page starts, an edit reaches the project file through the save steps,
// and a project opened and saved again without edits keeps its project.json.

#include "EditorQt.h"
#include "TestEnv.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "JsonAccess.h"
#include "JsonText.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "WebBrowser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QThread>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <regex>
#include <vector>
#include <string>

namespace {

template <class Pred> bool WaitUntil(Pred pred, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > ms)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

using testenv::ReadFile;

// Every link, script, image and url() of the exported site that points
// inside it names a file that exists. Answers the references that do not.
std::vector<std::string> MissingReferences(const std::string& root)
{
    std::vector<std::string> missing;
    namespace fs = boost::filesystem;
    const std::regex attr(R"re((?:href|src)="([^"#?:]+)")re");
    const std::regex url(R"re(url\(["']?([^"')?#:]+)["']?\))re");
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const fs::path file = it->path();
        const std::string ext = file.extension().string();
        if (ext != ".html" && ext != ".css")
            continue;
        const std::string text = ReadFile(file.string());
        const std::regex& re = ext == ".html" ? attr : url;
        for (std::sregex_iterator m(text.begin(), text.end(), re), e; m != e; ++m) {
            const std::string ref = (*m)[1].str();
            if (ref.empty() || ref[0] == '/' || ref.rfind("data", 0) == 0)
                continue;
            const fs::path target = file.parent_path() / ref;
            if (!fs::exists(target))
                missing.push_back(file.filename().string() + " -> " + ref);
        }
    }
    return missing;
}

class EditorEndToEnd : public ::testing::Test {
protected:
    QVariant js(Loomstead& w, const QString& script)
    {
        return w.ui()->_webView->page()->mainFrame()->evaluateJavaScript(script);
    }
    bool pageStarted(Loomstead& w)
    {
        return js(w, QStringLiteral("!!(window.LoomsteadEditor && LoomsteadEditor.state && LoomsteadEditor.state.started && "
                                    "LoomsteadEditor.state.currentName !== null && LoomsteadEditor.state.allPagesSent === true)"))
            .toBool();
    }
    // The project.json inside a project file, through the program's unzip.
    std::string projectJson(DispatcherManager* d, const std::string& file)
    {
        const std::string dir = testenv::MakeTempDir("unzip");
        Json::Value p(Json::objectValue);
        p["zipfile"] = file;
        p["path"] = dir;
        BusCall(d, 13000, 13112, p);
        return ReadFile(dir + "/project.json");
    }
    std::string save(DispatcherManager* d, const std::string& name)
    {
        BusCall(d, 11000, 11111, std::string());
        const std::string file = testenv::MakeTempDir("save") + "/" + name;
        Json::Value p(Json::objectValue);
        p["path"] = file;
        BusCall(d, 10000, 10102, p);
        return file;
    }
    bool changes(DispatcherManager* d)
    {
        return json::GetBool(ParseJson(BusCall(d, 10000, 10103, std::string())), "changes");
    }
};

TEST_F(EditorEndToEnd, StartsEditsSavesAndReopensUnchanged)
{
    EditorApp();
    Loomstead window(QStringList{QStringLiteral("loomstead")});
    window.resize(1400, 900);
    window.show();
    DispatcherManager* d = window.dispatcher();
    ASSERT_TRUE(WaitUntil([&] { return pageStarted(window); }, 20000))
        << "the editor did not start in the program; log: "
        << js(window, QStringLiteral("window.LoomsteadEditor && LoomsteadEditor.log ? JSON.stringify(LoomsteadEditor.log.recent()) : 'no scripts'"))
               .toString().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !window.ui()->_waitingLabel->isVisible(); }, 5000)) << "spinner still shown";
    EXPECT_FALSE(changes(d));
    // The library's snippets reached the palette (14101, one 14202 each).
    EXPECT_GT(js(window, QStringLiteral("LoomsteadEditor.state.snippets.length")).toInt(), 0);
    EXPECT_EQ(js(window, QStringLiteral("LoomsteadEditor.state.snippets.length")).toInt(),
              js(window, QStringLiteral("document.querySelectorAll('.ls-snippet').length")).toInt());
    EXPECT_EQ(js(window, QStringLiteral("JSON.stringify(LoomsteadEditor.log.recent().filter(function (l) { "
                                        "return l.level === 'error' || l.level === 'fatal'; }))")).toString(),
              QStringLiteral("[]"));
    {
        WaitUntil([] { return false; }, 500); // web fonts of the canvas
        QImage shot(window.ui()->_webView->size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        window.ui()->_webView->page()->mainFrame()->render(&painter);
        painter.end();
        QDir().mkpath(QStringLiteral(EDITOR_ARTIFACT_DIR));
        shot.save(QStringLiteral(EDITOR_ARTIFACT_DIR "/end-to-end-qtwebkit.png"));
    }

    // An edit: the first column of the starter page gets span 6.
    ASSERT_TRUE(js(window, QStringLiteral(
        "(function () { var LE = LoomsteadEditor; var c = LE.state.currentPage().doc.querySelector('.qs-col');"
        " if (!c) { return false; } LE.commands.setColumnValue(c, 'base', 'span', 6); return true; })()")).toBool());
    EXPECT_TRUE(changes(d)) << "the page reports its edit";
    const std::string first = save(d, "first.wvxp");
    EXPECT_FALSE(changes(d)) << "saved";
    const std::string saved = projectJson(d, first);

    // Both export layouts: every reference of the exported pages and style
    // sheets resolves inside the exported folder.
    for (int code : {10109, 10110}) {
        const std::string out = testenv::MakeTempDir("export");
        Json::Value p(Json::objectValue);
        p["path"] = out;
        p["isPreview"] = false;
        BusCall(d, 10000, code, p);
        ASSERT_TRUE(boost::filesystem::exists(out + "/index.html")) << code;
        const std::string page = ReadFile(out + "/index.html");
        EXPECT_EQ(page.find("data-ls"), std::string::npos) << page;
        EXPECT_NE(page.find(code == 10109 ? "styles/framework/quernstone.css" : "css/quernstone.css"), std::string::npos) << page;
        const std::string css = ReadFile(out + (code == 10109 ? "/styles/framework/quernstone.css" : "/css/quernstone.css"));
        EXPECT_NE(css.find(code == 10109 ? "url(\"../../styles/fonts/DejaVuSans.ttf\")" : "url(\"../fonts/DejaVuSans.ttf\")"),
                  std::string::npos) << "fonts as the export's rules leave them";
        const std::string grid = code == 10109 ? ReadFile(out + "/styles/layout/grid.css") : css;
        EXPECT_NE(grid.find(".qs-span-6 { width: 50%; }"), std::string::npos) << "gridCss exported";
        const std::vector<std::string> missing = MissingReferences(out);
        EXPECT_TRUE(missing.empty()) << code << ": " << (missing.empty() ? std::string() : missing.front())
                                     << " and " << missing.size() << " in all";
    }
    ASSERT_FALSE(saved.empty());
    const Json::Value model = ParseJson(saved);
    EXPECT_NE(json::GetString(model["pages"][0], "html").find("qs-span-6"), std::string::npos) << saved;

    // Open it again (the steps the open action runs), save without edits.
    Json::Value open(Json::objectValue);
    open["path"] = first;
    BusCall(d, 10000, 10107, open);
    BusCall(d, 11000, 11112, std::string());
    BusCall(d, 14000, 14102, std::string());
    ASSERT_TRUE(WaitUntil([&] { return pageStarted(window); }, 20000)) << "the editor did not start again";
    EXPECT_TRUE(js(window, QStringLiteral("LoomsteadEditor.canvas.document().querySelector('.qs-span-6') !== null")).toBool());
    EXPECT_FALSE(changes(d));
    const std::string second = save(d, "second.wvxp");
    EXPECT_EQ(projectJson(d, second), saved) << "project.json changed without an edit";
}

}  // namespace

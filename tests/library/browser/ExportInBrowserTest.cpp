// The program with the real editor page exports a project in both layouts;
// headless Chromium then opens the exported sites: every page loads without
// an error, and at each breakpoint width and one pixel either side the
// columns sit where the editor's canvas showed them.
#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "BusCall.h"
#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <gtest/gtest.h>

#include <fstream>

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "test_export_browser";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

using testenv::ReadFile;

std::string LayoutPage(const char* layout) {
  return ReadFile(testenv::SourceDir() + "/library/layouts/" + layout + "/page.html");
}

Json::Value Page(const std::string& name, const std::string& html) {
  Json::Value page(Json::objectValue);
  page["name"] = name;
  page["html"] = html;
  page["headerContent"] = "";
  page["pages"] = Json::Value(Json::arrayValue);
  return page;
}

Json::Value Texts(std::initializer_list<const char*> texts) {
  Json::Value out(Json::arrayValue);
  for (const char* t : texts) out.append(t);
  return out;
}

// The columns of every grid row of the canvas, as parts of their row.
QString CanvasColumnsScript() {
  return QString::fromStdString(testenv::ReadFile(testenv::SourceDir() + "/tests/library/browser/grid_columns.js")) +
         QStringLiteral("(LoomsteadEditor.canvas.document())");
}

class ExportInBrowserTest : public ::testing::Test {
 protected:
  QVariant Js(Loomstead& w, const QString& script) { return programtest::RunInPage(w, script); }
  bool Started(Loomstead& w) { return programtest::EditorStarted(w); }
  std::string EditorLog(Loomstead& w) {
    return Js(w, QStringLiteral("window.LoomsteadEditor && LoomsteadEditor.log ? "
                                "JSON.stringify(LoomsteadEditor.log.recent()) : 'no editor'"))
        .toString()
        .toStdString();
  }

  // Loads the project into the editor, exports it in both layouts and adds
  // a case for each to the manifest (expect: the columns the site must show
  // at some widths, whatever the canvas shows).
  void ExportCase(Loomstead& w, const std::string& name, const Json::Value& model, const std::string& page,
                  const std::vector<int>& widths, Json::Value& cases, const Json::Value& expect = Json::Value()) {
    DispatcherManager* d = w.dispatcher();
    BusCall(d, 10000, 10101, model);
    BusCall(d, 11000, 11112, std::string());
    BusCall(d, 14000, 14102, std::string());
    ASSERT_TRUE(qttest::WaitFor([&] { return Started(w); }))
        << name << ": the editor did not start: " << EditorLog(w);
    // The wireframe goes into the editor's theme and the model.
    Json::Value wireframe(Json::objectValue);
    wireframe["path"] = "default.wvw";
    BusCall(d, 29000, 29102, wireframe);

    Json::Value canvas(Json::objectValue);
    for (int width : widths) {
      Js(w, QStringLiteral("LoomsteadEditor.canvas.setWidth(%1)").arg(width));
      QCoreApplication::processEvents();
      canvas[std::to_string(width)] = ParseJson(Js(w, CanvasColumnsScript()).toString().toStdString());
    }
    Js(w, QStringLiteral("LoomsteadEditor.canvas.setWidth(0)"));

    for (bool flat : {false, true}) {
      Json::Value layout(Json::objectValue);
      layout["useFlatModel"] = flat;
      BusCall(d, 10000, 10101, layout);
      const std::string folder = testenv::MakeTempDir("site") + "/" + name + (flat ? "-flat" : "-modular");
      Json::Value params(Json::objectValue);
      params["path"] = folder;
      ASSERT_EQ("{\"success\":true}\n", BusCall(d, 10000, 10108, params)) << name << (flat ? " flat" : " modular");
      Json::Value c(Json::objectValue);
      c["name"] = name + (flat ? " (flat)" : " (modular)");
      c["folder"] = folder;
      c["page"] = page;
      c["pages"] = Json::Value(Json::arrayValue);
      for (const char* file : {"landing.html", "details.html", "about.html", "starter.html", "columns.html"})
        if (std::ifstream(folder + "/" + file)) c["pages"].append(file);
      c["widths"] = Json::Value(Json::arrayValue);
      for (int width : widths) c["widths"].append(width);
      c["canvas"] = canvas;
      if (expect.isObject()) c["expect"] = expect;
      cases.append(c);
    }
  }
};

TEST_F(ExportInBrowserTest, ExportedSitesShowTheCanvasColumnsInChromium) {
  App();
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  window.resize(1600, 1000);
  window.show();
  ASSERT_TRUE(qttest::WaitFor([&] { return Started(window); })) << EditorLog(window);

  Json::Value cases(Json::arrayValue);

  // Quernstone desktop down, breakpoints 480 and 767: three pages, one of
  // them a child page.
  Json::Value ddp(Json::objectValue);
  ddp["framework"] = "quernstone";
  ddp["frameworkComponents"] =
      Texts({"essentials", "forms", "typography", "tooltips-popover", "tags", "panels", "modal", "icons-only"});
  ddp["useEM"] = false;
  ddp["mobileFirst"] = false;
  ddp["breakpoints"] = Texts({"480", "767"});
  ddp["max_columns"] = 12;
  ddp["gutter"] = 16;
  ddp["pages"] = Json::Value(Json::arrayValue);
  ddp["pages"].append(Page("Landing", LayoutPage("landing-ddp")));
  ddp["pages"][0]["pages"].append(Page("Details", LayoutPage("blog-dde")));
  ddp["pages"].append(Page("About", LayoutPage("portfolio-mfp")));
  ddp["position"] = ParseJson("[0]");
  ExportCase(window, "quernstone-ddp", ddp, "landing.html", {479, 480, 481, 766, 767, 768, 1200}, cases);

  // Bootstrap 2 with its fixed breakpoints.
  Json::Value bs(Json::objectValue);
  bs["framework"] = "bootstrap2";
  bs["frameworkComponents"] =
      Texts({"grid", "scaffolding", "components", "responsive", "base-css", "miscellaneous", "js-components"});
  bs["breakpoints"] = Texts({"480", "767", "979", "1200"});
  bs["gutter"] = 32;
  bs["pages"] = Json::Value(Json::arrayValue);
  bs["pages"].append(Page("Starter", LayoutPage("starter-bootstrap2")));
  bs["position"] = ParseJson("[0]");
  ExportCase(window, "bootstrap2", bs, "starter.html",
             {479, 480, 481, 766, 767, 768, 978, 979, 980, 1199, 1200, 1201, 1400}, cases);
  if (HasFatalFailure()) return;

  // Two half-width columns without values for the narrow widths: Bootstrap
  // 2's responsive sheet stacks them at full width below 768 pixels. The
  // grid's own rules used to keep them half wide there, the second indented.
  Json::Value columns = bs;
  columns["pages"] = Json::Value(Json::arrayValue);
  columns["pages"].append(
      Page("Columns",
           "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
           "initial-scale=1\"><title>Columns</title></head><body><div class=\"container-fluid\"><div "
           "class=\"row-fluid\"><div class=\"span6\"><p>First column</p></div><div class=\"span6\"><p>Second "
           "column</p></div></div></div></body></html>"));
  const Json::Value sideBySide = ParseJson("[[0, 0.483], [0.517, 0.483]]");
  Json::Value expect(Json::objectValue);
  expect["1280"] = sideBySide;
  expect["768"] = sideBySide;
  expect["767"] = ParseJson("[[0, 1], [0, 1]]");
  ExportCase(window, "bootstrap2-columns", columns, "columns.html", {767, 768, 1280}, cases, expect);
  if (HasFatalFailure()) return;

  Json::Value manifest(Json::objectValue);
  manifest["cases"] = cases;
  const std::string manifestPath = testenv::MakeTempDir("manifest") + "/manifest.json";
  std::ofstream(manifestPath) << WriteJson(manifest);

  QProcess check;
  check.setProcessChannelMode(QProcess::MergedChannels);
  check.start(QStringLiteral(LP_PYTHON), {QStringLiteral(LP_CHECK_EXPORT), QString::fromStdString(manifestPath)});
  ASSERT_TRUE(check.waitForFinished(240000)) << "the Chromium check did not end";
  const std::string output = check.readAll().toStdString();
  if (check.exitCode() == 77) GTEST_SKIP() << output;
  EXPECT_EQ(0, check.exitCode()) << output;
}

}  // namespace

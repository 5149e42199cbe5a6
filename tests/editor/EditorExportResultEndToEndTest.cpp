// The export's result box in the real program, at the screen's density (96
// and 192 DPI): a site whose pages name files outside its folder is not
// whole. The box's title said "Project Successfully Exported!" above a text
// saying so, and it named five addresses and "and 6 more." with no way to
// see them: its title now says files are missing, and every address can be
// read in its list.

#include "EditorQt.h"
#include "ReceivedProjects.h"

#include "ExportDelegate.h"

#include <QDirIterator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Seen {
  QString title;
  QString list;
  bool listShown = false;
  bool textWhole = false;
  bool everyLineReached = false;
};

// The box as shown: its title, its list, and whether each line of the list
// can be scrolled into sight.
void Look(ExportDelegate* box, Seen* seen) {
  seen->title = box->windowTitle();
  QPlainTextEdit* list = box->form()->addressList;
  seen->list = list->toPlainText();
  seen->listShown = list->isVisible() && box->rect().contains(list->geometry()) && list->height() > 0;
  const QLabel* text = box->form()->label_2;
  seen->textWhole = text->height() >= text->heightForWidth(text->width()) && box->rect().contains(text->geometry());
  bool reached = true;
  for (QTextBlock block = list->document()->begin(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    list->setTextCursor(cursor);
    list->ensureCursorVisible();
    if (!list->viewport()->rect().contains(list->cursorRect())) reached = false;
  }
  seen->everyLineReached = reached;
}

TEST(EditorExportResultEndToEnd, TheBoxSaysFilesAreMissingAndListsEveryAddress) {
  std::vector<std::string> outside;
  std::string html;
  for (int i = 1; i <= 11; ++i) {
    const std::string address = "/home/me/Pictures/logos/logo-" + std::to_string(i) + ".svg";
    outside.push_back(address);
    html += "<img src=\"" + address + "\" alt=\"\">";
  }
  const std::string file = received::Project("outside", "<div>" + html + "</div>");
  ASSERT_FALSE(file.empty());

  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";

  auto* exporter = window.findChild<ExportDelegate*>();
  ASSERT_NE(exporter, nullptr);
  const std::string out = testenv::MakeTempDir("export");
  exporter->setFolderPrompt([out](QWidget*, const QString&, const QString&) { return QString::fromStdString(out); });
  auto seen = std::make_shared<Seen>();
  programtest::WhileShown<ExportDelegate>([seen](ExportDelegate* box) {
    Look(box, seen.get());
    box->accept();
  });
  window.ui()->actionExport->trigger();
  ASSERT_TRUE(qttest::WaitFor([&] { return !seen->title.isEmpty(); })) << "no result box " << boxes.texts();

  EXPECT_EQ(seen->title, QStringLiteral("Project Exported with Files Missing"));
  QStringList expected;
  for (const std::string& address : outside) expected << QString::fromStdString(address);
  EXPECT_EQ(seen->list, expected.join(QLatin1Char('\n')));
  EXPECT_TRUE(seen->listShown) << "the list is not shown inside the box";
  EXPECT_TRUE(seen->textWhole) << "the text is cut";
  EXPECT_TRUE(seen->everyLineReached) << "a line of the list cannot be scrolled into sight";
  EXPECT_EQ(boxes.texts(), "");
}

}  // namespace

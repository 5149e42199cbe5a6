// The export dialog, the layout chooser and the wireframe chooser, headless:
// the folder flow, the rows and entries they list, what applying and
// importing send, and how they show outside texts and broken pictures.
#include "../../core/ProjectTestBus.h"
#include "DialogTestSupport.h"
#include "QtTestApp.h"
#include "TestEnv.h"

#include "CustomMessageBox.h"
#include "ExportDelegate.h"
#include "LayoutChooserDelegate.h"
#include "LayoutChooserRow.h"
#include "WireframeChooserDelegate.h"
#include "text/JsonAccess.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using projecttest::Replies;
using projecttest::TestBus;

namespace {

std::string Member(const std::string& params, const char* key) { return json::GetString(ParseJson(params), key); }

// A picture file of the given colour in a fresh folder.
std::string Picture(const char* name, QColor colour, int w = 120, int h = 80) {
  // MakeTempDir is called on each call, so two pictures with the same name in one test do not
  // overwrite each other.
  const std::string path = testenv::MakeTempDir("pictures") + "/" + name;
  // The whole image is filled with one colour, so any pixel read later, such as (5, 5) in the row
  // test, has that colour.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  // The file is always written as PNG, whatever extension the name carries.
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

// ---- Export dialog --------------------------------------------------------

class ExportDialogTest : public ::testing::Test {
 protected:
  // Each test gets a new bus, window and dialog. Calls on 11000 are checked only through the log.
  // 13000 answers 13102 with the folder that the first prompt starts in. 24000 answers 24101
  // according to the exists field.
  ExportDialogTest() {
    qttest::App();
    window.resize(900, 700);
    bus.Fake(11000);
    bus.Fake(13000, Replies({{13102, "{\"path\":\"/home/u/Documents/Marrowby Software/Loomstead Pro\"}\n"}}));
    // Returns false for every code except 24101. For 24101 the reply reports the folder as
    // existing or not, following the current case's exists field.
    bus.Fake(24000, [this](int code, const std::string&, std::string& reply) {
      if (code != 24101) return false;
      reply = exists ? "{\"exists\":true}\n" : "{\"exists\":false}\n";
      return true;
    });
    dialog = new ExportDelegate(bus.Dispatcher(), &window);
    // The folder prompt is replaced. It records each start folder, checks the parent and caption,
    // and returns the first answer. An empty answer is what the dialog treats as cancelling, as
    // the first case shows.
    dialog->setFolderPrompt([this](QWidget* parent, const QString& caption, const QString& start) {
      prompts.push_back(start.toStdString());
      EXPECT_EQ(parent, &window);
      EXPECT_EQ(caption, "Select Export Folder");
      return answers.empty() ? QString() : answers.front();
    });
    // Counts how often the dialog asks about overwriting, and answers with the overwrite field.
    dialog->setOverwritePrompt([this](QWidget*) {
      ++overwriteQuestions;
      return overwrite;
    });
  }

  // The bus is declared first, so it is destroyed after the window and the dialog that dispatch
  // through it.
  TestBus bus;
  QMainWindow window;
  ExportDelegate* dialog;
  // The start folders the dialog offered, in the order of its prompts.
  std::vector<std::string> prompts;
  // Only the front element is ever returned by the prompt.
  std::vector<QString> answers;
  bool exists = false;
  bool overwrite = true;
  int overwriteQuestions = 0;
};

TEST_F(ExportDialogTest, FolderChoiceContinuesOrEndsTheAction) {
  struct Case {
    const char* what;
    QString chosen;
    bool exists, overwrite;
    // The bus codes the dialog sends after any 13102 lookup, in order.
    std::vector<int> codes;  // after the start folder
    int questions;
  } cases[] = {
      {"cancelled", "", false, true, {11109}, 0},
      {"new folder", "/tmp/site", false, true, {24101, 11110}, 0},
      {"earlier export, go on", "/tmp/site", true, true, {24101, 11110}, 1},
      {"earlier export, cancel", "/tmp/site", true, false, {24101, 11109}, 1},
  };
  // All cases share one dialog. The log and the question count are reset each time, so every case
  // sees only its own calls.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    answers = {c.chosen};
    exists = c.exists;
    overwrite = c.overwrite;
    overwriteQuestions = 0;
    dialog->selectExportFolder();
    std::vector<int> codes = bus.Log().Codes();
    // 13102 is sent only while no folder has been chosen yet. It is stripped here, so every case
    // compares the same list. For example, the first two cases send it and the last two do not.
    if (!codes.empty() && codes.front() == 13102) codes.erase(codes.begin());
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(overwriteQuestions, c.questions);
    // Only the cases that carry on send 11110, and it must carry the chosen folder.
    if (c.codes.back() == 11110) {
      EXPECT_EQ(Member(bus.Log().Last(11110), "path"), "/tmp/site");
    }
    // Any 11109 call carries no parameters.
    EXPECT_EQ(bus.Log().Last(11109), "");
  }
}

// First prompt: cancelled, so it starts at the 13102 folder. Second prompt: nothing chosen yet, so
// it asks 13102 again. Third prompt: starts at /tmp/first without asking. That gives two 13102
// calls.
TEST_F(ExportDialogTest, FirstPromptStartsInDocumentsThenInTheLastChoice) {
  answers = {""};
  dialog->selectExportFolder();
  answers = {"/tmp/first"};
  dialog->selectExportFolder();
  answers = {"/tmp/second"};
  dialog->selectExportFolder();
  EXPECT_EQ(prompts, (std::vector<std::string>{"/home/u/Documents/Marrowby Software/Loomstead Pro",
                                               "/home/u/Documents/Marrowby Software/Loomstead Pro", "/tmp/first"}));
  EXPECT_EQ(bus.Log().Count(13102), 2);
}

TEST_F(ExportDialogTest, ResultShowsTheFolderElidedWithTheFullPathAsToolTip) {
  // The window is shown so that the dialog's position can be compared with the window's centre.
  window.show();
  const struct {
    std::string path;
    bool elided;
  } cases[] = {
      {"/tmp/site_exported", false},
      {"/home/u/" + std::string(200, 'd') + "/site <b>x</b>_exported", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Registered before the modal call. The helper polls every 10 ms until the dialog is the
    // active modal widget, then checks it and presses OK, so showExportResult returns.
    dialogtest::OnNextModal([&](QWidget* w) {
      EXPECT_EQ(w, dialog);
      // Over the middle of the main window.
      EXPECT_NEAR(dialog->geometry().center().x(), window.geometry().center().x(), 20);
      dialogtest::Picture(dialog, c.elided ? "export_result_long" : "export_result");
      dialog->form()->okButton->click();
    });
    dialog->showExportResult(c.path);
    const QLabel* label = dialog->form()->folderLabel;
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The label equals the path exactly only when the path fits, and a tooltip appears only when
    // it does not.
    EXPECT_EQ(label->text().toStdString() == c.path, !c.elided);
    EXPECT_EQ(label->toolTip().isEmpty(), !c.elided);
    if (c.elided) {
      // U+2026 is the horizontal ellipsis, so elision must cut the end, not the middle.
      EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
      // The tooltip must hold the markup as entities, so it reads as literal text rather than
      // bold.
      EXPECT_TRUE(label->toolTip().contains("&lt;b&gt;x&lt;/b&gt;")) << label->toolTip().toStdString();
    }
    EXPECT_FALSE(dialog->isVisible());
  }
  // Equal minimum and maximum sizes mean the dialog cannot be resized.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  window.hide();
}

TEST_F(ExportDialogTest, ButtonsOpenTheFolderAndTheHelp) {
  // Open and help each send one call. Escape then ends the modal run.
  dialogtest::OnNextModal([&](QWidget*) {
    dialog->form()->openPushButton->click();
    dialog->form()->helpPushButton->click();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  dialog->showExportResult("/tmp/a#b?c%d_exported");
  // Exactly these two codes in this order, so Escape sends nothing on the bus.
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{13100, 24103}));
  // The characters #, ? and % must reach 13100 unchanged.
  EXPECT_EQ(Member(bus.Log().Last(13100), "path"), "/tmp/a#b?c%d_exported");
  EXPECT_EQ(dialog->windowTitle(), "Project Successfully Exported!");
  // Linux has no Explorer: the button and the text that names it say
  // "Open Folder".
  EXPECT_EQ(dialog->form()->openPushButton->text(), "Open Folder");
  // indexOf returns -1 when the text is absent, so these two checks require "Open Folder" and
  // forbid "Explorer".
  EXPECT_NE(dialog->form()->label_2->text().indexOf("\"Open Folder\" button"), -1);
  EXPECT_EQ(dialog->form()->label_2->text().indexOf("Explorer"), -1);
}

// The box said the folder held all the site needs while its pages named a
// picture given as a path on the disk: it names the addresses that lead
// outside the folder, whole, and says so only when there are none. Its
// title said the export succeeded whole, and it named five addresses and
// "and 6 more.": the title says files are missing, and its list holds
// every address.
TEST_F(ExportDialogTest, ResultNamesTheAddressesThatLeadOutsideTheFolder) {
  window.show();
  std::vector<std::string> eleven;
  // Eleven addresses, so the text must give the count and the list must hold all of them.
  for (int i = 1; i <= 11; ++i) eleven.push_back("/home/me/pictures/logo-" + std::to_string(i) + ".svg");
  // Long names check that the label wraps rather than being cut.
  const std::string a = "images/" + std::string(64, 'a') + ".png";
  const std::string b = "images/" + std::string(64, 'b') + ".jpg";
  const struct {
    const char* what;
    std::vector<std::string> outside;
    std::vector<std::string> missing;  // pictures the project does not hold
    const char* says;                  // a part of its text
  } cases[] = {
      {"two addresses outside", {"/home/me/logo.svg", "../shared/<b>style</b>.css"}, {}, "files outside this folder"},
      {"eleven addresses outside", eleven, {}, "these 11 files outside this folder"},
      {"none", {}, {}, "contains all of the files/folders you need"},
      {"a picture the project lacks", {}, {a}, "this picture, which the project does not hold"},
      {"two pictures the project lacks", {}, {a, b}, "these 2 pictures, which the project does not hold"},
      {"a picture lacking and an address outside", {"/home/me/logo.svg"}, {a},
       "these 2 files, which this folder does not hold: pictures the project does not hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString text, title, list;
    bool fits = false, listShown = false;
    dialogtest::OnNextModal([&](QWidget*) {
      const QLabel* label = dialog->form()->label_2;
      text = label->text();
      title = dialog->windowTitle();
      list = dialog->form()->addressList->toPlainText();
      // Visible alone is not enough: the list must also lie wholly inside the dialog.
      listShown = dialog->form()->addressList->isVisible() &&
                  dialog->rect().contains(dialog->form()->addressList->geometry());
      // The label is tall enough when its height reaches heightForWidth at its current width, and
      // the whole label lies within the dialog.
      fits = label->height() >= label->heightForWidth(label->width()) && dialog->rect().contains(label->geometry());
      dialogtest::Picture(dialog, c.outside.empty() ? "export_result_whole" : "export_result_outside");
      dialog->form()->okButton->click();
    });
    dialog->showExportResult("/tmp/site_exported", c.outside, c.missing);
    // Whole means nothing lies outside the folder and no picture is missing.
    const bool whole = c.outside.empty() && c.missing.empty();
    EXPECT_TRUE(fits) << "the text is cut";
    EXPECT_EQ(dialog->form()->label_2->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
    EXPECT_EQ(title, whole ? QStringLiteral("Project Successfully Exported!")
                           : QStringLiteral("Project Exported with Files Missing"));
    EXPECT_EQ(listShown, !whole);
    // The pictures the project lacks first, then the addresses outside.
    QStringList expected;
    for (const std::string& address : c.missing) expected << QString::fromStdString(address);
    for (const std::string& address : c.outside) expected << QString::fromStdString(address);
    // One address per line: the missing pictures first, then the outside addresses, each in the
    // order given.
    EXPECT_EQ(list, expected.join(QLatin1Char('\n')));
  }
  window.hide();
}

// Enter pressed "Open Folder", which warns on a desktop without a file
// manager: it closes the box, whichever of its buttons had the focus last.
TEST_F(ExportDialogTest, EnterClosesTheResultWithOk) {
  window.show();
  const struct {
    const char* what;
    // Each case returns the button to focus before Enter is pressed.
    std::function<QWidget*()> focused;  // null: as the box opens
  } cases[] = {
      {"as shown", nullptr},
      {"after the folder button had the focus", [this] { return dialog->form()->openPushButton; }},
      {"after the help button had the focus", [this] { return dialog->form()->helpPushButton; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Log().Clear();
    // Reset to Rejected, so an Accepted result afterwards can only come from this Enter.
    dialog->setResult(QDialog::Rejected);
    bool answered = false;
    dialogtest::OnNextModal([&](QWidget*) {
      EXPECT_TRUE(dialog->form()->okButton->isDefault());
      if (c.focused) c.focused()->setFocus();
      // With no focused widget, the key goes to the dialog itself.
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
      QTest::keyClick(target, Qt::Key_Return);
      answered = true;
      // Still open after Enter: closed here so the test goes on.
      if (dialog->isVisible()) dialog->reject();
    });
    dialog->showExportResult("/tmp/site_exported");
    EXPECT_TRUE(answered);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Enter must not have acted as the open-folder button.
    EXPECT_EQ(bus.Log().Count(13100), 0) << "Enter opened the folder";
  }
  window.hide();
}

// ---- Layout chooser -------------------------------------------------------

class LayoutChooserDialogTest : public ::testing::Test {
 protected:
  // 10100 gives the wireframe file that the apply step forwards. 25000 answers 25106 with
  // importReply. Calls on 29000 are checked only through the log.
  LayoutChooserDialogTest() {
    qttest::App();
    bus.Fake(10000, Replies({{10100, "{\"wireframe_file\":\"dark.wvw\"}\n"}}));
    bus.Fake(25000, [this](int code, const std::string&, std::string& reply) {
      if (code != 25106) return false;
      reply = importReply;
      return true;
    });
    bus.Fake(29000);
    dialog.reset(new LayoutChooserDelegate(bus.Dispatcher(), &window));
    // Each warning is recorded as "icon text / informative", and no box is shown.
    dialog->setWarningBox([this](int icon, const QString& text, const QString& informative) {
      boxes.push_back(std::to_string(icon) + " " + text.toStdString() + " / " + informative.toStdString());
    });
  }
  // LayoutDescriptor takes its fields in the order name, description, image, project.
  LayoutDescriptor Layout(const char* name, const std::string& image, const char* project,
                          const char* description = "A layout") {
    return LayoutDescriptor{name, description, image, project};
  }
  QListWidget* list() { return dialog->form()->listWidgetLayoutChooser; }

  TestBus bus;
  QMainWindow window;
  // Declared last, so it is destroyed before the window and the bus.
  std::unique_ptr<LayoutChooserDelegate> dialog;
  std::vector<std::string> boxes;
  std::string importReply;
};

TEST_F(LayoutChooserDialogTest, ApplyNeedsASelectedRowWithAProject) {
  dialog->addLayoutRow("blog.wvt", Layout("Blog", "", "/w/layouts/blog/blog.wvx"));
  // A row with an empty project, to trigger the second refusal.
  dialog->addLayoutRow("empty.wvt", Layout("Empty", "", ""));

  // The first call has no selection, so it gives the first box. The second has a selected row
  // without a project, so it gives the second box. Neither call sends anything on the bus.
  dialog->applyLayout();
  list()->item(1)->setSelected(true);
  dialog->applyLayout();
  EXPECT_EQ(boxes, (std::vector<std::string>{"2 There was not layout selected / Please select a layout to apply...",
                                             "4 We apologize / No open path found for selected layout"}));
  EXPECT_TRUE(bus.Log().All().empty());

  // Showing clears the selection made by the refused apply, so row 0 becomes the only selected
  // row.
  dialog->show();  // every showing starts without a selection
  list()->item(0)->setSelected(true);
  dialog->applyLayout();
  // The project path goes to 25102. The wireframe file is read with 10100 and passed to 29105
  // exactly as 10100 replied.
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{25102, 10100, 29105}));
  EXPECT_EQ(Member(bus.Log().Last(25102), "path"), "/w/layouts/blog/blog.wvx");
  EXPECT_EQ(bus.Log().Last(29105), "{\"wireframe_file\":\"dark.wvw\"}\n");
  // A successful apply hides the chooser.
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(LayoutChooserDialogTest, SameFileNameRenewsItsRow) {
  const std::string red = Picture("red.png", Qt::red);
  const std::string blue = Picture("blue.png", Qt::blue);
  // The same file name arrives three times across these calls. The third call renews row 0 rather
  // than adding a row, so the count stays at two.
  dialog->addLayoutRow("blog.wvt", Layout("Blog", red, "/w/a.wvx", "First"));
  dialog->addLayoutRow("shop.wvt", Layout("Shop", red, "/w/shop.wvx"));
  dialog->addLayoutRow("blog.wvt", Layout("Blog 2", blue, "/w/b.wvx", "Second"));
  ASSERT_EQ(list()->count(), 2);
  QListWidgetItem* item = dialog->rowOf("blog.wvt");
  ASSERT_EQ(item, list()->item(0));
  EXPECT_EQ(item->data(Qt::UserRole).toString(), "/w/b.wvx");
  EXPECT_TRUE(item->toolTip().contains("Second"));
  EXPECT_EQ(item->sizeHint(), QSize(722, 286));
  // A hidden dialog makes no row widgets and reads no pictures.
  EXPECT_EQ(list()->itemWidget(item), nullptr);
  dialog->show();
  auto* row = qobject_cast<LayoutChooserRow*>(list()->itemWidget(item));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->textLabel()->text(), "Blog 2");
  // Pixel (5, 5) is blue, so the renewed row shows the second picture, not the first.
  EXPECT_EQ(row->imageLabel()->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(Qt::blue));
  // Renewed while shown: at once.
  dialog->addLayoutRow("blog.wvt", Layout("Blog 3", red, "/w/c.wvx", "Third"));
  row = qobject_cast<LayoutChooserRow*>(list()->itemWidget(item));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->textLabel()->text(), "Blog 3");
  dialog->hide();
}

TEST_F(LayoutChooserDialogTest, OutsideTextsStayTextAndBrokenPicturesShowANotice) {
  // A file with a .png name but text content, which cannot load as an image.
  const std::string notAPicture = testenv::MakeTempDir("pictures") + "/fake.png";
  std::ofstream(notAPicture) << "not a picture";
  dialog->addLayoutRow("x.wvt", Layout("<b>Bold</b> & co", notAPicture, "/w/x.wvx", "<img src=x onerror=y>"));
  // A 500-character name and a picture path that does not exist, each to be shown with the notice.
  dialog->addLayoutRow("y.wvt", Layout(std::string(500, 'N').c_str(), "/nowhere/missing.png", "/w/y.wvx", ""));
  dialog->show();
  auto* row = qobject_cast<LayoutChooserRow*>(list()->itemWidget(list()->item(0)));
  ASSERT_NE(row, nullptr);
  // Plain text, so the name's tags and ampersand appear as typed.
  EXPECT_EQ(row->textLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(row->textLabel()->text(), "<b>Bold</b> & co");
  EXPECT_EQ(row->imageLabel()->text(), "No preview available");
  // The description's markup must not reach the tooltip as a raw tag.
  EXPECT_FALSE(list()->item(0)->toolTip().contains("<img")) << list()->item(0)->toolTip().toStdString();
  // An empty description leaves no tooltip.
  EXPECT_TRUE(list()->item(1)->toolTip().isEmpty());
  auto* longRow = qobject_cast<LayoutChooserRow*>(list()->itemWidget(list()->item(1)));
  EXPECT_EQ(longRow->imageLabel()->text(), "No preview available");
}

TEST_F(LayoutChooserDialogTest, ShowingFixesTheSizeAndClearsTheSelection) {
  // The picture is larger than the requested 300 by 200, and the row is already selected, to show
  // what show() changes.
  dialog->addLayoutRow("blog.wvt", Layout("Blog", Picture("p.png", Qt::darkGreen, 692, 286), "/w/a.wvx"));
  dialog->addLayoutRow("shop.wvt", Layout("Shop", "", "/w/b.wvx"));
  list()->item(1)->setSelected(true);
  dialog->resize(300, 200);
  dialog->show();
  // Showing sets its own fixed size, ignoring the earlier resize.
  EXPECT_EQ(dialog->size(), QSize(886, 652));
  EXPECT_TRUE(list()->selectedItems().isEmpty());
  EXPECT_EQ(dialog->windowTitle(), "New Page");
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_FALSE(list()->styleSheet().isEmpty());
  dialogtest::Picture(dialog.get(), "layout_chooser");
  dialog->hide();
}

TEST_F(LayoutChooserDialogTest, DoubleClickOnARowAppliesIt) {
  dialog->addLayoutRow("blog.wvt", Layout("Blog", "", "/w/a.wvx"));
  dialog->show();
  list()->item(0)->setSelected(true);
  auto* row = qobject_cast<LayoutChooserRow*>(list()->itemWidget(list()->item(0)));
  // Point (2, 2) lies inside the row's text label, which receives the event directly.
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(row->textLabel(), &click);
  EXPECT_EQ(bus.Log().Count(25102), 1);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(LayoutChooserDialogTest, ImportScrollsToTheRowOrToTheEnd) {
  // Eight rows, enough that the list must scroll.
  for (int i = 0; i < 8; ++i) dialog->addLayoutRow("l" + std::to_string(i) + ".wvt", Layout("L", "", "/w/l.wvx"));
  dialog->show();
  // Events are processed so the list lays out and the scroll bar gets its range.
  qttest::ProcessEvents(20);
  QScrollBar* bar = list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);

  // An empty import reply leaves the scroll position alone. The request itself is sent with JSON
  // null.
  importReply = "";
  dialog->form()->importLayoutPushButton->click();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bus.Log().Last(25106), "null\n");

  // A file name with no row scrolls to the end.
  importReply = "{\"path\":\"new.wvt\"}\n";
  dialog->form()->importLayoutPushButton->click();
  EXPECT_EQ(bar->value(), bar->maximum());

  // A file name with a row scrolls back to that row, which is the first.
  importReply = "{\"path\":\"l0.wvt\"}\n";
  dialog->form()->importLayoutPushButton->click();
  EXPECT_EQ(bar->value(), 0);
  dialog->hide();
}

// ---- Wireframe chooser ----------------------------------------------------

class WireframeChooserDialogTest : public ::testing::Test {
 protected:
  // 29000 answers 29107 with importReply. The dialog has no parent, so it is a top-level window.
  WireframeChooserDialogTest() {
    qttest::App();
    bus.Fake(29000, [this](int code, const std::string&, std::string& reply) {
      if (code != 29107) return false;
      reply = importReply;
      return true;
    });
    dialog.reset(new WireframeChooserDelegate(bus.Dispatcher(), nullptr));
  }
  // Fields not set here keep their defaults.
  WireframeDescriptor Wireframe(const char* name, const std::string& image, const char* description = "") {
    WireframeDescriptor d;
    d.wireframe_name = name;
    d.wireframe_description = description;
    d.wireframe_image = image;
    return d;
  }
  QListWidget* list() { return dialog->form()->listWireframeChooser; }

  TestBus bus;
  std::unique_ptr<WireframeChooserDelegate> dialog;
  std::string importReply;
};

TEST_F(WireframeChooserDialogTest, EntriesAreAddedOnceAndRenewed) {
  const std::string image = Picture("w.png", Qt::darkRed, 100, 80);
  dialog->AddOrUpdateWireframe(Wireframe("Dark", image, "Dark <theme>"), "dark.wvw");
  dialog->AddOrUpdateWireframe(Wireframe("Light", "/missing.png"), "light.wvw");
  // The same key as the first entry, so that entry is renewed, keeping its place and count.
  dialog->AddOrUpdateWireframe(Wireframe("Dark 2", image, "Renewed"), "dark.wvw");
  ASSERT_EQ(list()->count(), 2);
  EXPECT_EQ(list()->item(0)->text(), "Dark 2");
  EXPECT_EQ(list()->item(0)->data(Qt::UserRole).toString(), "dark.wvw");
  EXPECT_TRUE(list()->item(0)->toolTip().contains("Renewed"));
  // Pictures are made when the chooser is shown.
  EXPECT_TRUE(list()->item(0)->icon().isNull());
  dialog->show();
  EXPECT_FALSE(list()->item(0)->icon().isNull());
  // A missing picture still gives an entry with a picture.
  EXPECT_FALSE(list()->item(1)->icon().isNull());
  dialog->hide();

  const QIcon icon = WireframeChooserDelegate::MakeReflectedIcon(QString::fromStdString(image));
  const QImage canvas = icon.pixmap(QSize(100, 100)).toImage();
  EXPECT_EQ(canvas.size(), QSize(100, 100));  // 100 x 125, scaled into the square
  // The icon also gives a pixmap for the selected state.
  EXPECT_FALSE(icon.pixmap(QSize(100, 100), QIcon::Selected).isNull());
}

TEST_F(WireframeChooserDialogTest, ClickingAnEntryAppliesItAndStaysOpen) {
  dialog->AddOrUpdateWireframe(Wireframe("Dark", ""), "dark.wvw");
  dialog->AddOrUpdateWireframe(Wireframe("Light", ""), "light.wvw");
  dialog->show();
  // Two clicks on the same entry send 29102 twice, so a repeated choice is applied again.
  for (int round = 0; round < 2; ++round) {
    list()->setCurrentRow(1);
    emit list()->itemClicked(list()->item(1));
  }
  EXPECT_EQ(bus.Log().Count(29102), 2);
  EXPECT_EQ(Member(bus.Log().Last(29102), "path"), "light.wvw");
  EXPECT_TRUE(dialog->isVisible());

  // Selection by key leaves exactly one entry selected.
  dialog->SelectWireframe("dark.wvw");
  ASSERT_EQ(list()->selectedItems().size(), 1);
  EXPECT_EQ(list()->selectedItems().first()->text(), "Dark");
  dialog->hide();
}

TEST_F(WireframeChooserDialogTest, SliderScalesWithinItsRange) {
  // The four slider steps give icon sides of 100, 133, 200 and 400.
  EXPECT_EQ(WireframeChooserDelegate::IconSide(1), 100);
  EXPECT_EQ(WireframeChooserDelegate::IconSide(2), 133);
  EXPECT_EQ(WireframeChooserDelegate::IconSide(3), 200);
  EXPECT_EQ(WireframeChooserDelegate::IconSide(4), 400);
  QSlider* slider = dialog->form()->sliderScale;
  // The pictures grow with the screen as the names' point sizes do.
  const auto side = [this](int designed) {
    const int scaled = qRound(designed * dialog->logicalDpiX() / 96.0);
    return QSize(scaled, scaled);
  };
  EXPECT_EQ(slider->value(), 2);
  EXPECT_EQ(list()->iconSize(), side(133));
  // Four clicks from 2 stop at 4, so the range caps increases.
  for (int i = 0; i < 4; ++i) dialog->form()->pushButtonIncrease->click();
  EXPECT_EQ(slider->value(), 4);
  EXPECT_EQ(list()->iconSize(), side(400));
  EXPECT_EQ(list()->font().pointSize(), 12);
  // Five clicks from 4 stop at 1, the lower end.
  for (int i = 0; i < 5; ++i) dialog->form()->pushButtonDecrease->click();
  EXPECT_EQ(slider->value(), 1);
  EXPECT_EQ(list()->iconSize(), side(100));
  EXPECT_TRUE(list()->font().bold());
}

TEST_F(WireframeChooserDialogTest, GridTakesNoMoreColumnsThanEntries) {
  // With no entries, FitGrid leaves the grid size invalid, the QSize() default.
  dialog->FitGrid();  // an empty list leaves the grid alone
  EXPECT_EQ(list()->gridSize(), QSize());
  for (const char* name : {"a", "b", "c"})
    dialog->AddOrUpdateWireframe(Wireframe(name, ""), std::string(name) + ".wvw");
  // The smallest pictures, so more than three entries would fit a row.
  dialog->form()->sliderScale->setValue(1);
  dialog->resize(1200, 700);
  dialog->show();
  qttest::ProcessEvents(20);
  dialog->FitGrid();
  // 20 pixels at 96 DPI kept for the scroll bar, scaled as the bar is.
  const int width = list()->contentsRect().width() - qRound(20 * dialog->logicalDpiX() / 96.0) -
                    (list()->verticalScrollBar()->isVisible() ? list()->verticalScrollBar()->width() : 0);
  // Requires room for more than three entries, so the column count is limited by the entry count,
  // not by space.
  ASSERT_GT(width / list()->sizeHintForRow(0), 3);
  EXPECT_EQ(list()->gridSize().width(), width / 3);
  dialogtest::Picture(dialog.get(), "wireframe_chooser");
  dialog->hide();
}

TEST_F(WireframeChooserDialogTest, ImportScrollsToTheEntryOrTheLast) {
  // Twelve entries, so the last one starts out of view.
  for (int i = 0; i < 12; ++i) dialog->AddOrUpdateWireframe(Wireframe("W", ""), "w" + std::to_string(i) + ".wvw");
  dialog->show();
  // The largest pictures that fit the view (on a small screen of high
  // density one of the largest is taller than the view).
  for (int value = 4; value >= 1; --value) {
    dialog->form()->sliderScale->setValue(value);
    qttest::ProcessEvents(20);
    if (list()->visualItemRect(list()->item(0)).height() <= list()->viewport()->height()) break;
  }
  QScrollBar* bar = list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  auto inView = [this](int row) {
    return list()->viewport()->rect().contains(list()->visualItemRect(list()->item(row)));
  };
  ASSERT_FALSE(inView(11));
  // A path with no entry scrolls to the last entry.
  importReply = "{\"path\":\"unknown.wvw\"}\n";
  dialog->form()->importWireframePushButton->click();
  EXPECT_TRUE(inView(11));
  // A known path scrolls back to its entry.
  importReply = "{\"path\":\"w0.wvw\"}\n";
  dialog->form()->importWireframePushButton->click();
  EXPECT_TRUE(inView(0));
  // An empty reply keeps the scroll bar where it is.
  importReply = "";
  bar->setValue(bar->maximum());
  dialog->form()->importWireframePushButton->click();
  EXPECT_EQ(bar->value(), bar->maximum());
  dialog->hide();
}

TEST_F(WireframeChooserDialogTest, ClosesWithTheMainWindowButNotWhenItIsMinimised) {
  QMainWindow window;
  window.show();
  // The chooser follows this window. Minimising must not hide it, but closing it must.
  dialog->closeWith(&window);
  dialog->show();
  window.showMinimized();
  qttest::ProcessEvents(10);
  EXPECT_TRUE(dialog->isVisible());
  window.showNormal();
  window.close();
  qttest::ProcessEvents(10);
  EXPECT_FALSE(dialog->isVisible());
  // Without WA_QuitOnClose, closing the chooser does not count towards quitting the application.
  EXPECT_FALSE(dialog->testAttribute(Qt::WA_QuitOnClose));
  // Its own button closes it too.
  dialog->show();
  // The cancel button hides it as well.
  dialog->form()->pushButtonCancel->click();
  EXPECT_FALSE(dialog->isVisible());
}

}  // namespace

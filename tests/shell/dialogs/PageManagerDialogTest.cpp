// The page manager, headless, against a stand-in pages receiver that
// answers and rebuilds the tree the way the real one does: what each button,
// rename, drop and change of page sends, and what it must not send.
#include "../../core/ProjectTestBus.h"
#include "DialogTestSupport.h"
#include "QtTestApp.h"

#include "CustomLengthDelegate.h"
#include "MultipageDelegate.h"
#include "PagesTreeWidget.h"
#include "text/JsonAccess.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <map>

using projecttest::TestBus;

namespace {

// One page of the project the tests hold. The position is a path of row indexes, top level first,
// so Team is {1, 0}. The head is the text handed back when that page is picked; Home and Team have
// one and the others are empty.
struct Page {
  std::string name;
  std::vector<int> position;
  std::string head;
};

// Builds the dialog as a child of the window and hooks the children question. It registers
// receivers 17000 and 25000 without a responder, so their sends are only logged. 10000 and 32000
// get responders that reply the way the tests need.
class PageManagerTest : public ::testing::Test {
 protected:
  PageManagerTest() {
    qttest::App();
    dialog = new MultipageDelegate(bus.Dispatcher(), &window);
    // Each time the dialog would ask what to do with a page's children, the hook counts the
    // question and returns `answer`. Tests therefore set `answer` before clicking remove.
    dialog->setChildrenQuestion([this](QWidget*) {
      ++questions;
      return answer;
    });
    bus.Fake(17000);
    bus.Fake(25000);
    // Only code 10100 is answered, with the text of `model`; other 10000 codes fall through with
    // false. Tests rewrite `model` to change what the dialog reads, such as the project's current
    // position.
    bus.Fake(10000, [this](int code, const std::string&, std::string& reply) {
      if (code != 10100) return false;
      reply = model;
      return true;
    });
    bus.Fake(32000, [this](int code, const std::string& params, std::string& reply) {
      const Json::Value in = ParseJson(params);
      // For 32114 the responder pushes the picked page's head text into the dialog itself, then
      // returns false as it does for codes it does not handle.
      if (code == 32114) {
        // The receiver shows the page's head text in the dialog.
        dialog->setHeaderContent(HeadOf(PositionText(in)));
        return false;
      }
      if (code == 32110) {
        reply = renameReply;
        return true;
      }
      // 32104, 32102 and 32105 rebuild the tree as the project would after a change. 32104
      // rebuilds only when `deleteReply` holds "true", so a refused removal leaves the rows and
      // selection as they were. Only 32104 gets a reply text; the other two reply empty.
      if (code == 32104 || code == 32102 || code == 32105) {
        if (code != 32104 || deleteReply.find("true") != std::string::npos) Rebuild();
        reply = code == 32104 ? deleteReply : std::string();
        return true;
      }
      return false;
    });
  }
  // The window is declared after the bus, so it is destroyed first and takes the dialog it parents
  // with it. Hiding first ends any visible state before that.
  ~PageManagerTest() override { dialog->hide(); }

  // Keeps only the "position" member of the request and writes it as JSON. The result can then be
  // compared with MultipageDelegate::PositionText of a page, e.g. "{\"position\":[1,0]}\n".
  static std::string PositionText(const Json::Value& in) {
    Json::Value p(Json::objectValue);
    p["position"] = json::Member(in, "position");
    return WriteJson(p);
  }
  // Linear scan over `pages` comparing the written position texts. A position that no page has,
  // such as a stale one, yields the empty head.
  std::string HeadOf(const std::string& positionText) {
    for (const Page& p : pages)
      if (MultipageDelegate::PositionText(p.position) == positionText) return p.head;
    return std::string();
  }
  // Clears the tree and re-adds every page in order. Children come after their parents, since
  // addPageItem leaves out a child whose parent row is not there yet.
  void Rebuild() {
    dialog->clearPageTree();
    for (const Page& p : pages) dialog->addPageItem(p.name, p.position);
  }
  // A negative j gives the top-level row. There is no bounds check, so an out-of-range index
  // yields null from Qt.
  QTreeWidgetItem* Row(int i, int j = -1) {
    QTreeWidgetItem* top = tree()->topLevelItem(i);
    return j < 0 ? top : top->child(j);
  }
  PagesTreeWidget* tree() { return dialog->form()->pagesTreeWidget; }
  QTextEdit* editor() { return dialog->form()->headerContentText; }
  // Params of the most recent send with this code. The removal cases expect "" when nothing with
  // that code was sent.
  std::string Sent(int code) { return bus.Log().Last(code); }
  // Shows the dialog the way the receiver runs it, without the modal loop.
  void Show() {
    dialog->show();
    // Letting events run a few times gives the dialog's show handling, the selection and its 32114
    // request, a chance to happen before the checks.
    qttest::ProcessEvents(5);
  }

  TestBus bus;
  QMainWindow window;
  MultipageDelegate* dialog;
  std::vector<Page> pages = {
      {"Home", {0}, "<meta a>"}, {"About", {1}, ""}, {"Team", {1, 0}, "<meta t>"}, {"Contact", {2}, ""}};
  // The same tree as `pages`, as the 10100 reply. It has no "position" member, so the project
  // names no current page unless a test adds one.
  std::string model = R"({"pages":[{"name":"Home"},{"name":"About","pages":[{"name":"Team"}]},{"name":"Contact"}]})";
  // Reply to every 32110 rename. On a refusal, its "name" is what the row must show afterwards.
  std::string renameReply = "{\"success\":true,\"name\":\"x\"}\n";
  std::string deleteReply = "{\"success\":true}\n";
  int answer = QMessageBox::Cancel;
  int questions = 0;
};

// Rebuilding twice proves the clear leaves no duplicates. There are 3 top-level rows for 4 pages
// because Team sits under About.
TEST_F(PageManagerTest, FillingTheTreeSendsNothingAndMarksTheRows) {
  Rebuild();
  Rebuild();
  EXPECT_TRUE(bus.Log().All().empty());
  ASSERT_EQ(tree()->topLevelItemCount(), 3);
  ASSERT_EQ(Row(1)->childCount(), 1);
  EXPECT_EQ(Row(1, 0)->text(0), "Team");
  // Each row stores its position text under Qt::UserRole, in the same form that drops and requests
  // carry.
  EXPECT_EQ(Row(1, 0)->data(0, Qt::UserRole).toString(), "{\"position\":[1,0]}\n");
  EXPECT_TRUE(Row(1)->isExpanded());
  // One icon, read once, serves every row.
  EXPECT_EQ(Row(0)->icon(0).cacheKey(), Row(1, 0)->icon(0).cacheKey());
  EXPECT_TRUE(Row(0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(Row(0)->flags() & Qt::ItemIsDropEnabled);
  // A top-level row accepts drops and a child row does not.
  EXPECT_FALSE(Row(1, 0)->flags() & Qt::ItemIsDropEnabled);
  // 35 pixels at 96 DPI over a new item's hint of -1, scaled with the screen.
  EXPECT_EQ(Row(0)->sizeHint(0).height(), qRound(35 * dialog->logicalDpiX() / 96.0) - 1);
  EXPECT_NE(qobject_cast<CustomLengthDelegate*>(tree()->itemDelegateForColumn(0)), nullptr);
  // A child whose parent is not listed is left out.
  dialog->addPageItem("Orphan", {7, 0});
  EXPECT_EQ(tree()->topLevelItemCount(), 3);
  EXPECT_TRUE(bus.Log().All().empty());
}

TEST_F(PageManagerTest, FormHasItsTextsAndButtons) {
  const Ui_PageManagerDialog* ui = dialog->form();
  EXPECT_EQ(dialog->windowTitle(), "Layouts");
  EXPECT_EQ(ui->label->text(), "Drag and drop to reorder the position of your layouts.");
  EXPECT_TRUE(ui->addPushButton->isHidden());
  EXPECT_EQ(ui->removePushButton->text(), "-");
  EXPECT_EQ(ui->addBlankPushButton->text(), "Add Blank Layout");
  EXPECT_EQ(ui->duplicatePushButton->text(), "Duplicate Layout");
  EXPECT_EQ(ui->okButton->text(), "OK");
  EXPECT_FALSE(editor()->acceptRichText());
  EXPECT_TRUE(tree()->isHeaderHidden());
  EXPECT_EQ(tree()->dragDropMode(), QAbstractItemView::InternalMove);
  EXPECT_EQ(tree()->palette().color(QPalette::AlternateBase), QColor(209, 226, 242));
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
}

// With no row selected, remove and duplicate each send only a 17100 notice, one per click, and no
// 32000-range request.
TEST_F(PageManagerTest, RemoveAndDuplicateNeedASelectedPage) {
  Rebuild();
  Show();
  tree()->clearSelection();
  bus.Log().Clear();
  dialog->form()->removePushButton->click();
  dialog->form()->duplicatePushButton->click();
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{17100, 17100}));
  EXPECT_EQ(bus.Log().All()[0].params, "{\"message\":\"Please select a layout to delete...\",\"okButton\":\"OK\"}\n");
  EXPECT_EQ(bus.Log().All()[1].params,
            "{\"message\":\"Please select a layout to duplicate...\",\"okButton\":\"OK\"}\n");
}

// Row 0 (Home) has no children, so no question is asked and the plain position is sent. Row 1
// (About) holds Team: Yes keeps the children, No adds deleteChildren, and Cancel sends nothing at
// all.
TEST_F(PageManagerTest, RemovingAPageWithChildrenAsksWhatToKeep) {
  const struct {
    const char* what;
    int row;
    int answer;
    int questions;
    const char* sent;  // params of 32104, "" when nothing is removed
  } cases[] = {
      {"no children", 0, QMessageBox::Cancel, 0, "{\"position\":[0]}\n"},
      {"keep children", 1, QMessageBox::Yes, 1, "{\"position\":[1]}\n"},
      {"delete children", 1, QMessageBox::No, 1, "{\"deleteChildren\":true,\"position\":[1]}\n"},
      {"cancel", 1, QMessageBox::Cancel, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rebuild();
    Show();
    tree()->setCurrentItem(Row(c.row));
    // Text is typed first so the test can prove a removal never sends 32113 for it.
    editor()->setPlainText("typed, not stored by a removal");
    bus.Log().Clear();
    questions = 0;
    answer = c.answer;
    dialog->form()->removePushButton->click();
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(Sent(32104), c.sent);
    EXPECT_EQ(bus.Log().Count(32113), 0);
    // Only when a removal went out: 32104 is the single 32000-range send, and after the rebuild
    // the editor is disabled and shows "No page selected".
    if (*c.sent) {
      EXPECT_EQ(bus.Log().Codes(32000), std::vector<int>{32104});
      EXPECT_FALSE(editor()->isEnabled());
      EXPECT_EQ(editor()->toPlainText(), "No page selected");
    }
    // Hidden so that the next case's Show starts from a closed dialog.
    dialog->hide();
  }
}

// With a refused removal the responder skips the rebuild, so Contact stays selected and its editor
// stays enabled.
TEST_F(PageManagerTest, AFailedRemovalKeepsTheEditor) {
  Rebuild();
  Show();
  deleteReply = "{\"success\":false}\n";
  tree()->setCurrentItem(Row(2));
  ASSERT_TRUE(editor()->isEnabled());
  dialog->form()->removePushButton->click();
  EXPECT_EQ(Sent(32104), "{\"position\":[2]}\n");
  EXPECT_TRUE(editor()->isEnabled());
}

// The refused name is replaced by the reply's "Home". Putting it back changes the row a second
// time, yet only one 32110 is logged, so the dialog does not send its own change back.
TEST_F(PageManagerTest, ARefusedRenamePutsTheOldNameBackWithoutASecondRename) {
  Rebuild();
  renameReply = "{\"success\":false,\"name\":\"Home\"}\n";
  Row(0)->setText(0, "Bad/Name");  // what the name editor commits
  EXPECT_EQ(bus.Log().Count(32110), 1);
  EXPECT_EQ(Sent(32110), "{\"name\":\"Bad/Name\",\"position\":[0]}\n");
  EXPECT_EQ(Row(0)->text(0), "Home");

  // The next rename is the user's again.
  Row(2)->setText(0, "Hello");
  EXPECT_EQ(bus.Log().Count(32110), 2);
  EXPECT_EQ(Sent(32110), "{\"name\":\"Hello\",\"position\":[2]}\n");

  // Refused with the same name the row already shows: nothing to swallow.
  renameReply = "{\"success\":false,\"name\":\"Same\"}\n";
  Row(0)->setText(0, "Same");
  Row(0)->setText(0, "Other");
  // "Same" is sent and refused with the name the row already shows, so nothing is put back.
  // "Other" is then sent normally: 2 earlier sends plus 2 gives 4.
  EXPECT_EQ(bus.Log().Count(32110), 4);
}

TEST_F(PageManagerTest, HeadTextIsStoredForThePageThatIsLeftAndOnClose) {
  Rebuild();
  Show();
  // Showing with nothing selected takes the first page.
  EXPECT_EQ(bus.Log().Codes(32000), std::vector<int>{32114});
  EXPECT_EQ(Sent(32114), "{\"position\":[0]}\n");
  EXPECT_EQ(editor()->toPlainText(), "<meta a>");
  EXPECT_TRUE(editor()->isEnabled());

  // Leaving Home for Team first stores the typed text under Home's position [0] with 32113. Only
  // then does 32114 ask for Team's head.
  editor()->setPlainText("<meta new>");
  bus.Log().Clear();
  tree()->setCurrentItem(Row(1, 0));
  EXPECT_EQ(bus.Log().Codes(32000), (std::vector<int>{32113, 32114}));
  EXPECT_EQ(Sent(32113), "{\"content\":\"<meta new>\",\"position\":[0]}\n");
  EXPECT_EQ(editor()->toPlainText(), "<meta t>");

  // Both OK and Escape close the dialog. Each stores the text of the page open at that time,
  // [1,0], exactly once and sends no 32114.
  for (const char* how : {"OK", "Escape"}) {
    SCOPED_TRACE(how);
    Show();
    tree()->setCurrentItem(Row(1, 0));
    editor()->setPlainText(std::string("by ").append(how).c_str());
    bus.Log().Clear();
    if (std::string(how) == "OK") {
      dialog->form()->okButton->click();
    } else {
      QTest::keyClick(dialog, Qt::Key_Escape);
    }
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(bus.Log().Codes(32000), std::vector<int>{32113});
    EXPECT_EQ(Sent(32113), "{\"content\":\"by " + std::string(how) + "\",\"position\":[1,0]}\n");
  }
}

TEST_F(PageManagerTest, ADropMovesThePageInTheProjectWithoutStoringHeadText) {
  Rebuild();
  Show();
  tree()->setCurrentItem(Row(2));
  editor()->setPlainText("typed, not stored by a drop");
  bus.Log().Clear();
  // The drop is fed through the tree's signal with the from and to position texts. The dialog
  // turns them into the initial_pos and new_pos arrays of 32105.
  emit tree()->itemDropped("{\"position\":[2]}\n", "{\"position\":[0,0]}\n");
  EXPECT_EQ(bus.Log().Codes(32000), std::vector<int>{32105});
  EXPECT_EQ(Sent(32105), "{\"initial_pos\":[2],\"new_pos\":[0,0]}\n");
  // The typed text is not stored, and after the responder's rebuild nothing is selected, so the
  // editor is cleared and disabled.
  EXPECT_FALSE(editor()->isEnabled());
  EXPECT_EQ(editor()->toPlainText(), "No page selected");
}

TEST_F(PageManagerTest, AddAndDuplicateStoreTheSelectedPageFirst) {
  Rebuild();
  Show();
  tree()->clearSelection();
  bus.Log().Clear();
  // Nothing is selected and there are 3 top-level rows, so the blank page is asked for at position
  // [3] with no 32113 before it.
  dialog->form()->addBlankPushButton->click();
  EXPECT_EQ(bus.Log().Codes(), std::vector<int>{25107});
  EXPECT_EQ(Sent(25107), "{\"position\":[3]}\n");

  tree()->setCurrentItem(Row(1));
  editor()->setPlainText("head of About");
  bus.Log().Clear();
  // With About selected, its head is stored first, and the new page is asked for at About's own
  // position [1].
  dialog->form()->addBlankPushButton->click();
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{32113, 25107}));
  EXPECT_EQ(Sent(25107), "{\"position\":[1]}\n");

  tree()->setCurrentItem(Row(0));
  bus.Log().Clear();
  // Duplicating Home stores its head and then sends 32102 with [0]. The rebuild that follows
  // leaves no selection, so the editor ends disabled.
  dialog->form()->duplicatePushButton->click();
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{32113, 32102}));
  EXPECT_EQ(Sent(32102), "{\"position\":[0]}\n");
  EXPECT_FALSE(editor()->isEnabled());
}

// The dialog used to open on the first page whatever page was being edited.
TEST_F(PageManagerTest, OpensOnThePageBeingEdited) {
  // Each case gives the project's current position (put into the 10100 reply), an optional row
  // picked beforehand, and the row that must end both selected and current. A position naming a
  // row wins over the earlier pick. A stale one falls back to the pick, and with no pick to the
  // first page.
  struct Case {
    const char* label;
    const char* position;    // the project's current page
    std::vector<int> picked;  // the row selected before, if any
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"a top-level page", "[2]", {}, {2}},
      {"a child page", "[1,0]", {}, {1, 0}},
      {"over the row picked the last time", "[2]", {1, 0}, {2}},
      {"a stale current page: the row picked the last time", "[7]", {1}, {1}},
      {"a stale current page and nothing picked: the first page", "[3,1]", {}, {0}},
  };
  // The default tree without its outer braces, so that a "position" member can be written in front
  // of it.
  const std::string pagesText = R"("pages":[{"name":"Home"},{"name":"About","pages":[{"name":"Team"}]},{"name":"Contact"}])";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // For "[1,0]" this gives {"position":[1,0],"pages":[...]}.
    model = std::string("{\"position\":") + c.position + "," + pagesText + "}";
    Rebuild();
    // A one-element path names a top-level row and a two-element path names a child.
    if (!c.picked.empty()) tree()->setCurrentItem(c.picked.size() == 1 ? Row(c.picked[0]) : Row(c.picked[0], c.picked[1]));
    bus.Log().Clear();
    Show();
    QTreeWidgetItem* shown = c.shown.size() == 1 ? Row(c.shown[0]) : Row(c.shown[0], c.shown[1]);
    ASSERT_EQ(tree()->selectedItems().size(), 1);
    EXPECT_EQ(tree()->selectedItems().first(), shown);
    EXPECT_EQ(tree()->currentItem(), shown);
    EXPECT_EQ(bus.Log().Codes(32000), std::vector<int>{32114});
    EXPECT_EQ(Sent(32114), MultipageDelegate::PositionText(c.shown));
    EXPECT_TRUE(editor()->isEnabled());
    dialog->hide();
  }
}

// Gone is added only to the tree and not to `model`, so the selected row names a page the 10100
// reply lacks.
TEST_F(PageManagerTest, ShowingWithAStaleSelectionTakesTheFirstPage) {
  Rebuild();
  // The selected row names a page the project no longer has.
  dialog->addPageItem("Gone", {3});
  tree()->setCurrentItem(tree()->topLevelItem(3));
  bus.Log().Clear();
  Show();
  EXPECT_EQ(Sent(32114), "{\"position\":[0]}\n");
  ASSERT_EQ(tree()->selectedItems().size(), 1);
  EXPECT_EQ(tree()->selectedItems().first(), Row(0));
  dialog->hide();

  // A selection that still exists keeps its page.
  tree()->setCurrentItem(Row(1, 0));
  bus.Log().Clear();
  Show();
  EXPECT_EQ(bus.Log().Codes(32000), std::vector<int>{32114});
  EXPECT_EQ(Sent(32114), "{\"position\":[1,0]}\n");
  // Minimum equal to maximum means the dialog cannot be resized.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  dialogtest::Picture(dialog, "page_manager");
}

}  // namespace

// The dialogs as the main window makes them: the help, sharing and Get
// Started receivers answer on the bus, the Develop command opens its
// dialog, the wireframe chooser closes with the window, and alert texts are
// shown as written.
#include "DialogTestSupport.h"
#include "QtTestApp.h"
#include "ShellFixture.h"

#include "../../core/ProjectTestBus.h"
#include "AlertsDelegate.h"
#include "BusCall.h"
#include "CustomMessageBox.h"
#include "DevelopDelegate.h"
#include "GetStartedDelegate.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "WireframeChooserDelegate.h"
#include "text/JsonAccess.h"
#include "platform/DesktopOpen.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

template <class T>
T* Find(QWidget* window) {
  if (T* found = window->findChild<T*>()) return found;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(top)) return t;
  return nullptr;
}

TEST(MainWindowDialogsTest, ReceiversAnswerAndDialogsFollowTheWindow) {
  qttest::App();
  shelltest::MakeLibrary();
  shelltest::RecordDesktop();
  QPointer<WireframeChooserDelegate> chooser;
  {
    Loomstead window(QStringList{QStringLiteral("loomstead")});
    window.show();
    DispatcherManager* bus = window.dispatcher();

    // 31000: a help text without its button is refused as the alert's is.
    EXPECT_EQ(BusCall(bus, 31000, 31100, std::string("{\"message\":\"m\"}")), "");
    // 35000: the online test answers.
    EXPECT_TRUE(json::HasBool(ParseJson(BusCall(bus, 35000, 35100)), "is_internet"));

    // 36000: shown as the stored choice says (shown by default), closed
    // again; asked for before the start has finished, it is made at once.
    BusCall(bus, 36000, 36100);
    auto* getStarted = Find<GetStartedDelegate>(&window);
    ASSERT_NE(getStarted, nullptr);
    EXPECT_TRUE(getStarted->isVisible());
    EXPECT_TRUE(getStarted->isModal());
    BusCall(bus, 36000, 36104);
    EXPECT_FALSE(getStarted->isVisible());

    // The Develop command shows its dialog, not modal.
    window.ui()->actionShow_Develop_Window->trigger();
    auto* develop = Find<DevelopDelegate>(&window);
    ASSERT_NE(develop, nullptr);
    EXPECT_TRUE(develop->isVisible());
    EXPECT_FALSE(develop->isModal());
    develop->hide();

    // The wireframe chooser: shown by 29101, closed with the window.
    BusCall(bus, 29000, 29101);
    chooser = Find<WireframeChooserDelegate>(&window);
    ASSERT_FALSE(chooser.isNull());
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->parentWidget(), nullptr);
    window.hide();
    EXPECT_FALSE(chooser->isVisible());
  }
  EXPECT_TRUE(chooser.isNull());
  platform::SetDesktopLauncher(platform::DesktopLauncher());
}

TEST(MainWindowDialogsTest, AlertTextsAreShownAsWritten) {
  qttest::App();
  projecttest::TestBus bus;
  bus.Fake(20000);
  bus.Fake(13000);
  AlertsDelegate alerts(bus.Dispatcher());
  Qt::TextFormat format = Qt::RichText;
  QString text;
  dialogtest::OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<CustomMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    // What the user reads: long runs get zero-width break opportunities.
    text = box->text().remove(QChar(0x200B));
    box->button(QMessageBox::Ok)->click();
  });
  alerts.showMessage("<b>Page</b> <a href=\"file:///x\">link</a>", "OK", "", "");
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(text, "<b>Page</b> <a href=\"file:///x\">link</a>");
}

}  // namespace

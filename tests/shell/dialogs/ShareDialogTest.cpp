// The sharing dialog against a small HTTP server on 127.0.0.1 run by the
// test itself: the page loads with the spinner until it is done, links stay
// inside for web addresses only, e-mail goes to the desktop, the page never
// sees the program's bridge, and an unreachable page shows a notice.
#include "DialogTestSupport.h"
#include "QtTestApp.h"
#include "ShellFixture.h"

#include "../../core/ProjectTestBus.h"
#include "SocialNotificationsDelegate.h"
#include "Socialize.h"
#include "text/JsonAccess.h"
#include "platform/DesktopOpen.h"

#include <QLabel>
#include <QMainWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtWebKit/QWebHistory>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using projecttest::TestBus;

namespace {

// Answers every GET with a page that names the path it was asked for.
class PageServer : public QObject {
 public:
  // For each connection, every readyRead takes what has arrived as the request and uses its second
  // space-separated token as the path. It records the path and answers with an HTTP/1.0 page, then
  // closes the connection.
  PageServer() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray request = socket->readAll();
          // QByteArrayList::value returns an empty array when there is no second token, so a
          // request with no space gives an empty path rather than an error.
          const QByteArray path = request.split(' ').value(1);
          paths.push_back(path.toStdString());
          // The path is HTML-escaped before going into the heading. The script writes typeof
          // nativeApp into #bridge, which reads "undefined" when the page was given no such
          // object.
          const QByteArray body =
              "<html><body><h1>Share " + QString::fromLatin1(path).toHtmlEscaped().toUtf8() +
              "</h1><a id=\"next\" href=\"/next\">next</a> <a id=\"mail\" href=\"mailto:hello@example.org\">mail</a>"
              "<p id=\"bridge\"></p><script>document.getElementById('bridge').textContent = typeof nativeApp;"
              "</script></body></html>";
          // Content-Length and Connection: close let the page end exactly when the body does.
          // disconnectFromHost then waits for the write to finish before closing.
          socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
        // Each socket is freed through deleteLater once it has disconnected.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    // Port 0 lets the system choose a free port, which base() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
  std::vector<std::string> paths;

 private:
  QTcpServer m_server;
};

// A port where nothing listens.
quint16 ClosedPort() {
  // Binds a free port and closes it again, so a connection to it is refused and the load fails.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

class ShareDialogTest : public ::testing::Test {
 protected:
  // RecordDesktop gives the record of every address sent to the desktop. The destructor puts back
  // a default-constructed launcher.
  ShareDialogTest() : desktop(shelltest::RecordDesktop()) {
    qttest::App();
    // 19000 is registered so the 19105 sends the tests count are logged.
    bus.Fake(19000);
    dialog = new SocialNotificationsDelegate(bus.Dispatcher(), &window);
  }
  ~ShareDialogTest() override { platform::SetDesktopLauncher(platform::DesktopLauncher()); }

  QWebView* view() { return dialog->form()->_webViewSocialNotifications; }
  QString pageText() { return view()->page()->mainFrame()->toPlainText(); }
  // True only once the spinner has stopped and the page text holds `part`. It is false if WaitFor
  // gives up first.
  bool Loaded(const QString& part) {
    return qttest::WaitFor([&] { return !dialog->isSpinning() && pageText().contains(part); });
  }

  TestBus bus;
  shelltest::DesktopCalls& desktop;
  QMainWindow window;
  SocialNotificationsDelegate* dialog;
  // Declared last, the server is destroyed first and stops listening before the dialog and window
  // go.
  PageServer server;
};

TEST_F(ShareDialogTest, FormAndViewSettings) {
  EXPECT_EQ(dialog->windowTitle(), "Socialize & Share");
  EXPECT_EQ(dialog->objectName(), "DialogSocialNotifications");
  // Laid out for 96 DPI, grown with the density, cut to the screen.
  const double z = window.logicalDpiX() / 96.0;
  EXPECT_EQ(dialog->minimumSize(), QSize(static_cast<int>(597 * z), static_cast<int>(703 * z))
                                       .boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
  EXPECT_DOUBLE_EQ(view()->zoomFactor(), z);
  EXPECT_FALSE(view()->acceptDrops());
  EXPECT_EQ(view()->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_EQ(view()->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
}

// Only http and https, in any letter case, with a host count as pages. Other schemes and a
// host-less https are refused.
TEST_F(ShareDialogTest, OnlyWebAddressesArePages) {
  const struct {
    const char* url;
    bool page;
  } cases[] = {{"https://www.marrowby.com/socialize-and-do/", true},
               {"http://127.0.0.1:8080/x", true},
               {"HTTPS://example.org", true},
               {"file:///etc/passwd", false},
               {"mailto:a@b.c", false},
               {"javascript:alert(1)", false},
               {"qrc:/tools/images/help_16.png", false},
               {"https:///nohost", false},
               {"ftp://example.org/", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(SocialNotificationsDelegate::IsPageAddress(QUrl(c.url)), c.page);
  }
}

TEST_F(ShareDialogTest, ShowsThePageWithoutTheBridgeAndFollowsOnlyWebLinks) {
  bool sawSpinner = false;
  // The handler runs once the modal loop of showDialog has started, so every check happens while
  // the dialog is open. showDialog returns only after the close at the end.
  dialogtest::OnNextModal([&](QWidget*) {
    // This passes if the waiting label was visible at first, or if loading had already finished by
    // then.
    sawSpinner = !dialog->form()->_waitingLabel->isHidden() || !dialog->isSpinning();
    ASSERT_TRUE(Loaded("Share /socialize-and-do/?product=Loomstead&request=%23share"));
    EXPECT_TRUE(dialog->form()->_waitingLabel->isHidden());
    // The page runs its scripts but the program's object is not there.
    EXPECT_TRUE(pageText().contains("undefined")) << pageText().toStdString();
    dialogtest::Picture(dialog, "share");

    // An e-mail link goes to the desktop launcher and is recorded there.
    dialog->linkClicked(QUrl("mailto:hello@example.org"));
    EXPECT_EQ(desktop.urls, std::vector<std::string>{"mailto:hello@example.org"});

    bus.Log().Clear();
    // Neither a delegated file link nor script navigation to a file address leaves the page. At
    // least one 19105 is sent and the first page's text stays.
    dialog->linkClicked(QUrl("file:///etc/passwd"));
    view()->page()->mainFrame()->evaluateJavaScript("window.location = 'file:///etc/passwd';");
    qttest::ProcessEvents(50);
    EXPECT_GE(bus.Log().Count(19105), 1);
    EXPECT_TRUE(pageText().contains("Share /socialize")) << pageText().toStdString();

    // A web link loads inside the view. The history count of 0 shows the view keeps no back
    // entries.
    dialog->linkClicked(QUrl(server.base() + "/next"));
    EXPECT_TRUE(Loaded("Share /next"));
    EXPECT_EQ(view()->page()->history()->count(), 0);
    dialog->close();
  });
  dialog->showDialog((server.base() + "/socialize-and-do/?product=Loomstead&request=%23share").toStdString());
  EXPECT_TRUE(sawSpinner);
  EXPECT_FALSE(dialog->isVisible());
  // Exactly one desktop address, the e-mail one, so the file link never reached the desktop.
  EXPECT_EQ(desktop.urls.size(), 1u);
}

TEST_F(ShareDialogTest, AnUnreachablePageStopsTheSpinnerAndSaysSo) {
  dialogtest::OnNextModal([&](QWidget*) {
    EXPECT_TRUE(Loaded("could not be loaded")) << pageText().toStdString() << " spinning " << dialog->isSpinning();
    EXPECT_TRUE(dialog->form()->_waitingLabel->isHidden());
    dialog->close();
  });
  // The closed port refuses the connection. The dialog must stop spinning, hide the waiting label
  // and show its notice instead of a page.
  dialog->showDialog(QStringLiteral("http://127.0.0.1:%1/socialize-and-do/").arg(ClosedPort()).toStdString());
}

TEST_F(ShareDialogTest, LaterOpeningsComeBackAtTheMinimumSize) {
  // Round 0 grows the dialog to 900 × 900. Round 1 checks that the next opening is back at the
  // minimum size.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    dialogtest::OnNextModal([&](QWidget*) {
      if (round == 1) {
        EXPECT_EQ(dialog->size(), dialog->minimumSize());
      }
      EXPECT_TRUE(Loaded("Share"));
      dialog->resize(900, 900);
      dialog->close();
    });
    dialog->showDialog((server.base() + "/round").toStdString());
  }
}

TEST_F(ShareDialogTest, AnAddressThatIsNoWebPageIsNotOpened) {
  // An address that is no web page is neither shown nor loaded, and exactly one 19105 is sent.
  dialog->showDialog("file:///etc/passwd");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(bus.Log().Count(19105), 1);
}

TEST(SocializeTest, OnlineMeansAnInterfaceThatIsUpWithAnAddressBesidesLoopback) {
  using I = Socialize::Interface;
  // Of these cases, only the last one, with two interfaces, is expected to count as online.
  const struct {
    const char* what;
    std::vector<I> interfaces;
    bool online;
  } cases[] = {
      {"nothing", {}, false},
      {"loopback only", {{true, true, 1}}, false},
      {"down", {{false, false, 1}, {true, true, 2}}, false},
      {"up without address", {{true, false, 0}}, false},
      {"up with address", {{true, true, 1}, {true, false, 1}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Socialize::AnyUsableInterface(c.interfaces), c.online);
  }
  // The real check depends on the machine, so only the shape of the reply is tested: it must hold
  // a boolean is_internet.
  TestBus bus;
  Socialize receiver(bus.Dispatcher(), nullptr);
  const Json::Value reply = ParseJson(receiver.IsInternetAvailable(""));
  EXPECT_TRUE(json::HasBool(reply, "is_internet"));
}

}  // namespace

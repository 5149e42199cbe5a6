#include "AlertsDelegate.h"

#include "BusCall.h"
#include "CustomMessageBox.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/PreferencesControllerCodes.h"

#include <QApplication>

namespace {

// A box wraps its text only at blanks: a long name without one (a picture's
// 64-digit name, a path) kept the box from narrowing and ran off its edge at
// high densities. Such a run gets a zero-width break opportunity every few
// characters; what the user reads does not change.
QString Breakable(const QString& text) {
  static const int kRun = 16;
  QString out;
  out.reserve(text.size() + text.size() / kRun);
  int run = 0;
  for (const QChar c : text) {
    if (c.isSpace()) {
      run = 0;
    } else if (++run > kRun && !c.isLowSurrogate()) {
      out += QChar(0x200B);
      run = 1;
    }
    out += c;
  }
  return out;
}

}  // namespace

AlertsDelegate::AlertsDelegate(DispatcherManager* dispatcher) : QObject(nullptr), m_dispatcher(dispatcher) {}

void AlertsDelegate::showMessage(const std::string& message, const std::string& okButton, const std::string& helpButton,
                                 const std::string& helpURL) {
  showMessage(message, okButton, helpButton, helpURL, std::string());
}

void AlertsDelegate::showMessage(const std::string& message, const std::string&, const std::string& helpButton,
                                 const std::string& helpURL, const std::string& dontShowCode) {
  const bool offerDontShow = !dontShowCode.empty();
  if (offerDontShow) {
    Json::Value request(Json::objectValue);
    request["dontShowCode"] = dontShowCode;
    const Json::Value reply = ParseJson(BusCall(m_dispatcher, prefs::kId, prefs::kGetDontShowAlert, request));
    // A silenced alert shows nothing.
    if (!json::GetBool(reply, "show")) return;
  }

  CustomMessageBox box(QApplication::activeWindow());
  box.setMinimumBoxWidth(400);
  box.setWindowTitle(QStringLiteral("Warning"));
  box.setIcon(QMessageBox::Warning);
  // Alert texts come from the page and from files: shown as written.
  box.setTextFormat(Qt::PlainText);
  box.setText(Breakable(QString::fromStdString(message)));
  const bool offerHelp = !helpButton.empty() && !helpURL.empty();
  box.setStandardButtons(offerHelp ? (QMessageBox::Ok | QMessageBox::Help) : QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  if (offerDontShow) box.showDontShowAgain();

  const int button = box.exec();

  if (button == QMessageBox::Help && offerHelp) {
    Json::Value url(Json::objectValue);
    url["url"] = helpURL;
    BusCall(m_dispatcher, filesystem::kId, filesystem::kOpenURL, url);
  }
  if (offerDontShow && box.isDontShowAgainChecked()) {
    Json::Value store(Json::objectValue);
    store["show"] = false;
    store["dontShowCode"] = dontShowCode;
    BusCall(m_dispatcher, prefs::kId, prefs::kSetDontShowAlert, store);
  }
}

/*
 * m_find lists the browsers, and each browser with both a label and a program gets a menu entry.
 * All of them are sent as one compact label-to-program JSON text through SetBrowserList.
 */
#include "Preview.h"

#include "text/JsonText.h"
#include "platform/BrowserCatalog.h"

#include <QFileInfo>

#include <json/value.h>

Preview::Preview(DispatcherManager* dispatcher, AddBrowserEntry addEntry, FindBrowsers find)
    : IPreview(dispatcher), m_addEntry(std::move(addEntry)), m_find(std::move(find)) {
  // Without an injected finder, the installed browsers of the platform are used.
  if (!m_find) m_find = [] { return platform::FindInstalledBrowsers(); };
}

Preview::~Preview() = default;

QIcon Preview::BrowserIcon(const std::string& icon) {
  const QString name = QString::fromStdString(icon);
  // A relative icon path is never loaded as a file; it is tried only as a theme icon name.
  if (!name.isEmpty() && QFileInfo(name).isAbsolute() && QFileInfo::exists(name)) return QIcon(name);
  if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  return QIcon::fromTheme(QStringLiteral("web-browser"));
}

std::string Preview::LoadBrowserList(const std::string&) {
  Json::Value list(Json::objectValue);
  for (const platform::BrowserEntry& browser : m_find()) {
    // A browser missing its label or its program gets neither a menu entry nor a place in the
    // list.
    if (browser.label.empty() || browser.program.empty()) continue;
    if (m_addEntry) m_addEntry(browser.label, BrowserIcon(browser.icon));
    // With two browsers of the same label, both get menu entries, but the later program replaces
    // the earlier one in the list.
    list[browser.label] = browser.program;
  }
  // The list as one compact text, without the line feed of a message.
  std::string text = WriteJson(list);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  SetBrowserList(text);
  // The reply is always an empty object, even when no browser is found.
  return "{}";
}

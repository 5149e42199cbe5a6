// Projects made through the program's own receivers, for the tests and
// benchmarks that open them: pages of about 20 kB of text, the first one
// showing camera-sized photos (noisephotos::Make) stored as the page stores
// a chosen photo (10113), saved as the program saves (10102).
#pragma once

#include "BusCall.h"
#include "NoisePhotos.h"
#include "buscodes/ProjectControllerCodes.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QByteArray>
#include <QFile>

#include <string>
#include <vector>

namespace photoproject {

// A page of about 20 kB: rows of two columns of text, as the editor's page
// benchmarks use.
inline std::string PageHtml() {
  std::string para = "<p>";
  for (int i = 0; i < 39; ++i) para += "Lorem ipsum dolor sit amet ";
  para += "</p>";
  std::string rows;
  for (int r = 0; r < 9; ++r)
    rows += "<div class=\"qs-row\"><div class=\"qs-col qs-span-6\">" + para + para +
            "<h3>t</h3><a href=\"#\">l</a></div><div class=\"qs-col qs-span-6\">" + para +
            "<ul><li>a</li></ul></div></div>";
  return "<div class=\"qs-container\">" + rows + "</div>";
}

// The address the program gives a picture stored as the page stores a
// chosen one (10113); empty when it was refused.
inline std::string StorePicture(DispatcherManager* bus, const std::string& bytes) {
  Json::Value add(Json::objectValue);
  add["data"] = QByteArray::fromStdString(bytes).toBase64().toStdString();
  return json::GetString(ParseJson(BusCall(bus, project::kId, project::kAddProjectImage, add)), "src");
}

// Sets the project's pages pages (the first with firstHtml, the others
// PageHtml()) and saves it to path; false when no file was written.
inline bool SetAndSave(DispatcherManager* bus, int pages, const std::string& firstHtml, const std::string& path) {
  Json::Value set(Json::objectValue);
  Json::Value& list = set["pages"] = Json::Value(Json::arrayValue);
  const std::string html = PageHtml();
  for (int i = 0; i < pages; ++i) {
    Json::Value page(Json::objectValue);
    page["name"] = "Page " + std::to_string(i);
    page["html"] = i == 0 && !firstHtml.empty() ? firstHtml : html;
    page["headerContent"] = "";
    page["pages"] = Json::Value(Json::arrayValue);
    list.append(page);
  }
  set["position"] = Json::Value(Json::arrayValue);
  set["position"].append(0);
  BusCall(bus, project::kId, project::kSetProjectData, set);
  Json::Value save(Json::objectValue);
  save["path"] = path;
  BusCall(bus, project::kId, project::kSaveProjectData, save);
  return QFile::exists(QString::fromStdString(path));
}

// Makes the program's project one of pages pages, the first showing the
// given photos (a row each: a caption beside the photo, or with fullWidth
// the photo alone across the row), and saves it to path; false when a photo
// was refused or no file was written.
inline bool MakeWith(DispatcherManager* bus, int pages, const std::vector<std::string>& photos, bool fullWidth,
                     const std::string& path) {
  std::string photoRows;
  int n = 0;
  for (const std::string& photo : photos) {
    const std::string src = StorePicture(bus, photo);
    if (src.empty()) return false;
    const std::string img = "<img src=\"" + src + "\" alt=\"\" style=\"width:100%\">";
    photoRows += fullWidth ? "<div class=\"qs-row\"><div class=\"qs-col qs-span-12\">" + img + "</div></div>"
                           : "<div class=\"qs-row\"><div class=\"qs-col qs-span-6\"><p>Photo " +
                                 std::to_string(n) + "</p></div><div class=\"qs-col qs-span-6\">" + img +
                                 "</div></div>";
    ++n;
  }
  return SetAndSave(bus, pages, photoRows.empty() ? std::string() : "<div class=\"qs-container\">" + photoRows + "</div>",
                    path);
}

// Makes the program's project one of pages pages, the first with the html
// page, in which each {{N}} is the address the program gave pictures[N]
// (stored as a chosen picture); false when a picture was refused, a {{N}}
// names none, or no file was written.
inline bool MakeWithPage(DispatcherManager* bus, int pages, const std::vector<std::string>& pictures,
                         std::string page, const std::string& path) {
  std::vector<std::string> sources;
  for (const std::string& picture : pictures) {
    sources.push_back(StorePicture(bus, picture));
    if (sources.back().empty()) return false;
  }
  std::string html;
  size_t at = 0;
  for (size_t open; (open = page.find("{{", at)) != std::string::npos;) {
    const size_t close = page.find("}}", open);
    if (close == std::string::npos) break;
    const std::string index = page.substr(open + 2, close - open - 2);
    if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos) return false;
    const size_t n = std::stoul(index);
    if (n >= sources.size()) return false;
    html += page.substr(at, open - at) + sources[n];
    at = close + 2;
  }
  html += page.substr(at);
  return SetAndSave(bus, pages, html, path);
}

// The same with photos camera-sized noise photos (noisephotos::Make).
inline bool Make(DispatcherManager* bus, int pages, int photos, const std::string& path) {
  return MakeWith(bus, pages, noisephotos::Make(photos), false, path);
}

}  // namespace photoproject

// Test support for the pages, layout, wireframe, preview and export
// receivers: a project stand-in at 10000 that keeps a model, a page
// stand-in at 14000 that records the page methods it is sent and answers
// through a function, and a compact notation for page trees.
#pragma once

#include "buscodes/EditorPageCodes.h"
#include "text/JsonAccess.h"
#include "interfaces/IFileSystem.h"
#include "interfaces/IMultipage.h"
#include "interfaces/IWireframeChooser.h"
#include "text/JsonText.h"
#include "tests/core/ProjectTestBus.h"

#include <json/value.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pagestest {

// "A(a1,a2),B" -> pages A (children a1, a2) and B. Each page's html is
// "<html>" + name + "</html>".
inline Json::Value Tree(const std::string& text) {
  Json::Value pages(Json::arrayValue);
  Json::Value* list = &pages;
  Json::Value* parent = nullptr;
  std::string name;
  auto flush = [&]() {
    if (name.empty()) return;
    Json::Value page(Json::objectValue);
    page["name"] = name;
    page["html"] = "<html>" + name + "</html>";
    page["headerContent"] = "";
    page["pages"] = Json::Value(Json::arrayValue);
    list->append(page);
    name.clear();
  };
  for (char c : text) {
    if (c == ',') {
      flush();
    } else if (c == '(') {
      flush();
      parent = &pages[pages.size() - 1];
      list = &(*parent)["pages"];
    } else if (c == ')') {
      flush();
      list = &pages;
      parent = nullptr;
    } else {
      name += c;
    }
  }
  flush();
  return pages;
}

// The inverse of Tree (names only).
inline std::string TreeText(const Json::Value& pages) {
  std::string out;
  for (const Json::Value& page : pages) {
    if (!out.empty()) out += ",";
    out += json::GetString(page, "name");
    const Json::Value children = json::GetArray(page, "pages");
    if (children.size() > 0) {
      out += "(";
      bool first = true;
      for (const Json::Value& child : children) {
        if (!first) out += ",";
        out += json::GetString(child, "name");
        first = false;
      }
      out += ")";
    }
  }
  return out;
}

inline std::string PositionText(const Json::Value& position) {
  std::string out = "[";
  for (Json::ArrayIndex k = 0; position.isArray() && k < position.size(); ++k) {
    if (k) out += ",";
    out += std::to_string(position[k].asInt());
  }
  return out + "]";
}

// Keeps the model: 10100 answers it, 10101 merges the members it is given.
class ProjectStandIn {
 public:
  explicit ProjectStandIn(projecttest::TestBus& bus) {
    m_model = Json::Value(Json::objectValue);
    bus.Fake(10000, [this](int code, const std::string& params, std::string& reply) {
      if (code == 10100) {
        reply = WriteJson(m_model);
        return true;
      }
      if (code == 10101) {
        const Json::Value members = ParseJson(params);
        for (const std::string& key : members.getMemberNames()) m_model[key] = members[key];
        reply = WriteJson(m_model);
        return true;
      }
      return false;
    });
  }
  Json::Value& Model() { return m_model; }

 private:
  Json::Value m_model;
};

// One page method call as the page saw it.
struct PageCall {
  int method;
  Json::Value params;  // the decoded "params" text (null when absent)
  std::string rawParams;
};

// Records every 14100 and answers through the function (default "").
class PageStandIn {
 public:
  using Answer = std::function<std::string(int method, const Json::Value& params)>;

  explicit PageStandIn(projecttest::TestBus& bus) {
    bus.Fake(14000, [this](int code, const std::string& params, std::string& reply) {
      if (code != 14100) return false;
      const Json::Value envelope = ParseJson(params);
      PageCall call;
      call.method = json::GetInt(envelope, "method");
      call.rawParams = json::GetString(envelope, "params");
      call.params = json::HasString(envelope, "params") ? ParseJson(call.rawParams) : Json::Value();
      m_calls.push_back(call);
      reply = m_answer ? m_answer(call.method, call.params) : std::string();
      return true;
    });
  }
  void SetAnswer(Answer answer) { m_answer = std::move(answer); }
  std::vector<PageCall>& Calls() { return m_calls; }

  // "14230(B) 14226 14231(C)": each method, with the page name it names.
  std::string Summary() const {
    std::string out;
    for (const PageCall& c : m_calls) {
      if (!out.empty()) out += " ";
      out += std::to_string(c.method);
      if (json::HasString(c.params, "pageName")) out += "(" + json::GetString(c.params, "pageName") + ")";
      if (json::HasString(c.params, "oldName"))
        out += "(" + json::GetString(c.params, "oldName") + ">" + json::GetString(c.params, "newName") + ")";
    }
    return out;
  }

 private:
  std::vector<PageCall> m_calls;
  Answer m_answer;
};

// The page's answers to an export as the editor gives them (the contents of
// the pages it was given, the folders of the layout asked for, one style
// sheet), for the benchmarks of the export.
inline PageStandIn::Answer ExportAnswers() {
  return [](int method, const Json::Value& params) -> std::string {
    if (method == pagemethod::kExportContents) {
      Json::Value a(Json::objectValue);
      a["gridCss"] = ".r{}";
      a["elementsCss"] = "";
      a["pages"] = json::Member(params, "pages");
      return WriteJson(a);
    }
    if (method == pagemethod::kExportSettings)
      return json::GetBool(params, "flat_structure")
                 ? R"({"path":"","css":{"framework":{"folder":"framework/"},"wireframe":{"folder":"styles/wireframe-theme/","files":[],"minfiles":[]}},"js":{"framework":{"folder":"framework/quernstone/js/"}}})"
                 : R"({"path":"styles/","css":{"framework":{"folder":"framework/"},"wireframe":{"folder":"","files":[],"minfiles":[]}}})";
    if (method == pagemethod::kExportStylesheets) return R"({"stylesheet":".a{}","stylesheet_min":".a{}"})";
    return std::string();
  };
}

// The real file-system receiver with its well-known folders in a test
// folder: library, working, documents (and the extraction folder below the
// working folder). Opened files and addresses are recorded.
class TestFileSystem : public IFileSystem {
 public:
  TestFileSystem(DispatcherManager* d, const std::string& root)
      : IFileSystem(d),
        library(root + "/library"),
        working(root + "/work/LoomsteadPro"),
        documents(root + "/documents") {}
  std::string OpenFile(const std::string& params) override {
    opened.push_back(params);
    return "{\"success\":true}\n";
  }
  std::string OpenURL(const std::string& params) override {
    opened.push_back(params);
    return "{\"success\":true}\n";
  }
  std::string PathTo(const std::string& params) override {
    const int id = json::GetInt(ParseJson(params), "path_id");
    std::string path;
    if (id == 13200) path = library;
    if (id == 13201) path = working;
    if (id == 13202) path = working + "/compress_folder";
    if (id == 13203) path = working + "/decompress_folder";
    if (id == 13204) path = documents;
    Json::Value reply(Json::objectValue);
    reply["path"] = path;
    return WriteJson(reply);
  }
  std::string library, working, documents;
  std::vector<std::string> opened;
};

inline void PutFile(const std::string& path, const std::string& content) {
  boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file below folder, by relative path, with its content.
inline std::map<std::string, std::string> FileTree(const std::string& folder) {
  std::map<std::string, std::string> out;
  boost::system::error_code ec;
  if (!boost::filesystem::is_directory(folder, ec)) return out;
  for (boost::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!boost::filesystem::is_regular_file(it->path())) continue;
    out[it->path().lexically_relative(folder).generic_string()] = FileText(it->path().string());
  }
  return out;
}

// The pages receiver without its window: page lists and dialogs are dropped.
class NullPages : public IMultipage {
 public:
  using IMultipage::IMultipage;
  void ClearPageLists() override {}
  void AddPageToLists(const std::vector<int>&, const std::string&) override {}
  void ShowPageManagerDialog() override {}
  void ShowHeaderContent(const std::string&) override {}
};

// The wireframe receiver without its window: the chooser and the import
// dialog are dropped.
class NullWireframes : public IWireframeChooser {
 public:
  using IWireframeChooser::IWireframeChooser;
  std::string ShowImportWireframeDialog(const std::string&) override { return std::string(); }
  void ShowWireframeChooserDialog(const std::string&) override {}
  void AddWireframeToChooser(const WireframeDescriptor&, const std::string&) override {}
  void SelectWireframeInChooser(const std::string&) override {}
};

}  // namespace pagestest

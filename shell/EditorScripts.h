// The editor's enciphered scripts, read and deciphered in load order on a
// thread of their own while the editor's page loads, so that the page finds
// them ready once it has loaded: a job with one result, started by start()
// and taken by take().
//
// Threads: started, taken and destroyed on the GUI thread; the opening runs
// on a thread of its own and touches nothing else.
#pragma once

#include <future>
#include <string>
#include <vector>

class EditorScripts {
 public:
  struct Script {
    std::string file;
    std::string plain;  // empty when it could not be opened
    std::string error;
  };
  struct Result {
    std::string error;  // the key file could not be read: no scripts
    std::vector<Script> scripts;
  };

  // Reads the key file of folder and opens each script it lists.
  static Result Open(const std::string& folder);

  // Starts opening folder's scripts, unless an opening is under way.
  void start(const std::string& folder);
  // The scripts of the opening started last, waiting for it when it is
  // still running; opened here and now when none was started.
  Result take(const std::string& folder);

 private:
  std::future<Result> m_opening;
};

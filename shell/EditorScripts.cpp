/*
 * Opens a folder's scripts in one job. start() runs Open on a thread of its own, and take()
 * collects the result, or opens at once when nothing was started.
 */
#include "EditorScripts.h"

#include "ScriptCipher.h"

EditorScripts::Result EditorScripts::Open(const std::string& folder) {
  Result result;
  std::vector<ScriptKey> keys;
  if (!ReadScriptKeys(folder + "/" + kScriptKeyFileName, keys, result.error)) return result;
  for (const ScriptKey& key : keys) {
    Script script;
    script.file = key.file;
    // A script that fails keeps its entry, with its error and empty text, so the list stays in key
    // order.
    if (!OpenEncipheredScript(folder, key, script.plain, script.error)) script.plain.clear();
    result.scripts.push_back(std::move(script));
  }
  return result;
}

void EditorScripts::start(const std::string& folder) {
  if (m_opening.valid()) return;
  m_opening = std::async(std::launch::async, &EditorScripts::Open, folder);
}

EditorScripts::Result EditorScripts::take(const std::string& folder) {
  if (!m_opening.valid()) return Open(folder);
  return m_opening.get();
}

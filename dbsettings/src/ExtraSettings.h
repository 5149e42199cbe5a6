// ExtraSettings: named values of this application (table TExtraSettings),
// each an integer text (format 0) or a plain text (format 2).
//
// A value whose write failed stays cached and marked, and is written again
// by the next SetString of that name, so it is not silently lost.
//
// Threads: none inside; used under the preferences receiver's mutex.
#pragma once

#include "SettsBase.h"

#include <map>
#include <string>

namespace dbsettings {

struct ExtraValue {
  std::string value;
  int format = 0;
  int id = -1;
  bool unsaved = false;  // the last write of this entry failed
};

class ExtraSettings : public SettsBase {
 public:
  enum Format { IntegerFormat = 0, TextFormat = 2 };

  ExtraSettings() = default;
  ~ExtraSettings() override;

  // Stores the value; false when the database write failed (the value is
  // still cached and is written again by the next call).
  bool SetString(const std::string& name, const std::string& value, int format);
  bool SetInt(const std::string& name, int value);
  // The value stored under the name in that format, else the default.
  std::string GetString(const std::string& name, const std::string& defaultValue);
  int GetInt(const std::string& name, int defaultValue);

 private:
  void Load();
  int Insert(const std::string& name, const std::string& value, int format);
  bool Update(int id, const std::string& name, const std::string& value, int format);

  std::map<std::string, ExtraValue> m_values;
};

}  // namespace dbsettings

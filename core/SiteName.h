// The name of a project's site folder, for the export ("<name>_exported")
// and the publish staging ("upload/layouts/<name>"): one rule for both.
#pragma once

#include <json/value.h>

#include <string>

class DispatcherManager;

// The model's "layout_name" without the characters file names cannot hold;
// the project's name when that leaves nothing usable; "" when neither is
// usable. Usable means not empty, not only blanks and dots ("." and ".."
// would name the folder the site goes into, or its parent) and without
// control characters (a NUL would cut the path short).
std::string SiteName(DispatcherManager* dispatcher, const Json::Value& model);

// The export's site folder: siteName + "_exported", the name cut to fit a
// file name as page file names are (a name of 247 bytes or more made a
// folder no system can create). The publish staging keeps the whole name.
std::string ExportFolderName(const std::string& siteName);

// Receiver 25000, ILayoutChooser (interfaces/ILayoutChooser.h): the layout
// library. Each code is named after the handler that answers it.
#pragma once

namespace layoutchooser {

constexpr int kId = 25000;
constexpr int kLoadLayoutLibrary = 25100;
constexpr int kShowLayoutChooser = 25101;
constexpr int kDoOpenLayoutChooser = 25102;
constexpr int kGetLayouts = 25103;
constexpr int kAddLayout = 25104;
constexpr int kImportLayout = 25105;
constexpr int kShowImportLayoutDialog = 25106;
constexpr int kAddBlankLayout = 25107;

}  // namespace layoutchooser

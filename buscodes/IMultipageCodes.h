// Receiver 32000, IMultipage (interfaces/IMultipage.h): the pages of the open
// project. Each code is named after the handler that answers it.
#pragma once

namespace multipage {

constexpr int kId = 32000;
constexpr int kLoadCurrentPage = 32100;
constexpr int kLoadAllPages = 32101;
constexpr int kDuplicatePage = 32102;
constexpr int kInsertPage = 32103;
constexpr int kDeletePage = 32104;
constexpr int kMovePage = 32105;
constexpr int kOpenPage = 32106;
constexpr int kNextPage = 32107;
constexpr int kPreviousPage = 32108;
constexpr int kFillPagesMenu = 32109;
constexpr int kRenamePage = 32110;
constexpr int kGetCurrentPagePosition = 32111;
constexpr int kShowPageManager = 32112;
constexpr int kSetPageHeaderContent = 32113;
constexpr int kEditPageHeaderContent = 32114;

}  // namespace multipage

// Receiver 30000: opens the quick-start guide, a help article on the maker's
// web site, in the user's browser.
#pragma once

#include "MessageReceiver.h"

#include <string>

class QSGController : public MessageReceiver {
 public:
  explicit QSGController(DispatcherManager* dispatcher);
  ~QSGController() override;

  virtual std::string OpenQuickStartGuide(const std::string& params);

  // The article's address.
  static const char* GuideUrl();
};

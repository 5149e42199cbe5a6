/*
 * Registers one handler; when it is called, it asks the file-system receiver over the bus to open
 * the guide's address and returns an empty text.
 */
#include "QSGController.h"

#include "BusCall.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/QSGControllerCodes.h"

QSGController::QSGController(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(qsg::kOpenQuickStartGuide, &QSGController::OpenQuickStartGuide);
}

QSGController::~QSGController() = default;

const char* QSGController::GuideUrl() { return "https://www.marrowby.com/help/articles/1231"; }

std::string QSGController::OpenQuickStartGuide(const std::string&) {
  Json::Value url(Json::objectValue);
  url["url"] = GuideUrl();
  BusCall(Dispatcher(), filesystem::kId, filesystem::kOpenURL, url);
  return std::string();
}

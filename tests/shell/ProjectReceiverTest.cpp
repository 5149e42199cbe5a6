// The project receiver as the window runs it: opening and saving a project
// file show the busy cursor while they work (on a thread of their own, see
// ProjectWorkTest), and nothing else does.
#include "QtTestApp.h"
#include "ShellFixture.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "ProjectReceiver.h"
#include "buscodes/ProjectControllerCodes.h"
#include "text/JsonText.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <map>

namespace {

// Every receiver the project talks to: records whether the busy cursor was
// up while it was asked, and answers "failed" so every flow ends early.
class CursorWitness : public MessageReceiver {
 public:
  explicit CursorWitness(DispatcherManager* d) : MessageReceiver(d) {}
  void Receive(int, std::string& payload) override {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    busySeen = busySeen || (cursor && cursor->shape() == Qt::WaitCursor);
    ++calls;
    payload = "{}";
  }
  bool busySeen = false;
  int calls = 0;
};

TEST(ProjectReceiverTest, OpenAndSaveShowTheBusyCursorWhileTheyWork) {
  qttest::App();
  const struct {
    int code;
    bool busy;
  } cases[] = {
      {project::kOpenProjectData, true},
      {project::kOpenTemplateProjectData, true},
      {project::kSaveProjectData, true},
      {project::kGetProjectName, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    DispatcherManager bus;
    CursorWitness others(&bus);
    for (int id : {13000, 14000, 19000, 20000}) bus.Attach(id, &others);
    ProjectReceiver project(&bus);
    bus.Attach(project::kId, &project);
    BusCall(&bus, project::kId, c.code, std::string(R"({"path":"/tmp/x.wvxp"})"));
    EXPECT_GT(others.calls, 0);
    EXPECT_EQ(others.busySeen, c.busy);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // restored
    for (int id : {13000, 14000, 19000, 20000, project::kId}) bus.Detach(id);
  }
}

}  // namespace

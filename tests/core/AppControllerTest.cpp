#include "ProjectTestBus.h"

#include "buscodes/AppControllerCodes.h"
#include "buscodes/NewProjectControllerCodes.h"
#include "buscodes/QSGControllerCodes.h"
#include "core/AppController.h"
#include "text/JsonAccess.h"
#include "core/NewProjectController.h"
#include "core/QSGController.h"

#include "TestEnv.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>

using namespace projecttest;

namespace {

class AppControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id : {10000, 13000, 14000, 18000, 22000, 23000, 24000, 26000, 27000, 28000}) fakes[id] = bus.Fake(id);
    app.reset(new AppController(bus.Dispatcher()));
    bus.Attach(11000, app.get());
  }
  int Action() { return json::GetInt(ParseJson(bus.Send(11000, app::kGetCurrentAction)), "currentaction"); }
  // The messages sent to receivers other than the model, the page and the
  // settings (which every begin message talks to).
  std::vector<int> Steps() {
    std::vector<int> out;
    for (const Sent& s : bus.Log().All())
      if (s.receiver != 10000 && s.receiver != 14000 && s.receiver != 18000) out.push_back(s.code);
    return out;
  }

  TestBus bus;
  std::map<int, FakeReceiver*> fakes;
  std::unique_ptr<AppController> app;
  int quitSeenWithAction = 0;
  int actionSeenByPrompt = 0;
};

TEST_F(AppControllerTest, FreshReceiverHasNoAction) {
  EXPECT_EQ(bus.Send(11000, app::kGetCurrentAction), "{\"currentaction\":11200}\n");
  EXPECT_EQ(bus.Send(11000, app::kContinueCurrentAction, "{\"x\":1}"), "{\"x\":1}");
  EXPECT_TRUE(Steps().empty());
}

// Each action: its begin message, the continue messages a finished step
// sends, the steps seen in between and the action left at the end.
TEST_F(AppControllerTest, ActionsRunTheirStepsInOrder) {
  struct Case {
    int begin;
    const char* params;
    int continues;
    std::vector<int> steps;
    int actionAfterBegin;
    int finalAction;
  } cases[] = {
      {11100, "", 1, {26100}, 11203, 11200},
      {11101, "", 1, {26101}, 11204, 11200},
      {11102, "", 1, {27100, 27101}, 11202, 11202},  // 27101 ends it itself
      {11103, "", 1, {27100, 27101}, 11202, 11202},
      {11104, "", 1, {28100, 28106}, 11201, 11201},
      {11105, "{\"id\":3}", 1, {28101, 28104}, 11206, 11206},
      {11106, "", 1, {26108, 26109}, 11205, 11205},
      {11107, "", 2, {26106, 23105, 23106}, 11207, 11200},
      {11108, "{\"path\":\"/x\"}", 2, {26106, 24102, 24100}, 11209, 11200},
      {11113, "", 1, {27100, 22102}, 11211, 11200},
      {11114, "", 1, {27100, 22103}, 11212, 11200},
      {11115, "{\"path\":\"/p.wvxp\"}", 1, {28102, 28105}, 11213, 11213},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.begin);
    bus.Send(11000, app::kClearCurrentAction);
    bus.Log().Clear();
    bus.Send(11000, c.begin, c.params);
    EXPECT_EQ(Action(), c.actionAfterBegin);
    for (int i = 0; i < c.continues; ++i) bus.Send(11000, app::kContinueCurrentAction, c.params);
    EXPECT_EQ(Steps(), c.steps);
    EXPECT_EQ(Action(), c.finalAction);
  }
}

TEST_F(AppControllerTest, StepsGetTheParamsTheFlowsExpect) {
  bus.Send(11000, app::kBeginExportProject);
  bus.Send(11000, app::kContinueCurrentAction, "{\"path\":\"/out\"}");
  bus.Send(11000, app::kContinueCurrentAction, "{\"path\":\"/out\"}");
  EXPECT_EQ(bus.Log().Last(24102), "");
  EXPECT_EQ(bus.Log().Last(24100), "{\"path\":\"/out\"}");

  bus.Log().Clear();
  EXPECT_EQ(bus.Send(11000, app::kBeginOpenRecentProject, "{\"id\":7}"), "{\"id\":7}");
  EXPECT_EQ(bus.Log().Last(28101), "{\"id\":7}");
  EXPECT_EQ(bus.Send(11000, app::kBeginOpenProjectFile, "{\"path\":\"a\"}"), "{\"path\":\"a\"}");
  EXPECT_EQ(bus.Send(11000, app::kBeginSaveProject), "");
  EXPECT_EQ(bus.Send(11000, app::kBeginQuitApplication), "");

  // Quit: the quit message goes out before the action is cleared.
  fakes[22000]->SetResponder([this](int code, const std::string&, std::string& reply) {
    quitSeenWithAction = Action();
    reply = "{}";
    return true;
  });
  bus.Send(11000, app::kContinueCurrentAction);
  EXPECT_EQ(quitSeenWithAction, 11211);
  EXPECT_EQ(Action(), 11200);
}

TEST_F(AppControllerTest, BeginPullsThePageStateIntoTheModelFirst) {
  fakes[10000]->SetResponder(Replies({{10100, "{\"layout_name\":\"m\"}\n"}}));
  fakes[14000]->SetResponder([](int, const std::string& params, std::string& reply) {
    const bool withModel = json::HasMember(ParseJson(params), "params");
    reply = withModel ? "{\"layout_name\":\"from page\"}" : "{\"changes\":true}";
    return true;
  });
  fakes[26000]->SetResponder([this](int, const std::string&, std::string& reply) {
    actionSeenByPrompt = Action();
    reply = "{}";
    return true;
  });
  bus.Send(11000, app::kBeginSaveProjectAs);
  EXPECT_EQ(actionSeenByPrompt, 11204);
  EXPECT_EQ(bus.Log().Last(14100), "{\"method\":14201,\"params\":\"{\\\"layout_name\\\":\\\"m\\\"}\\n\"}\n");
  std::vector<std::string> sets;
  for (const Sent& s : bus.Log().All())
    if (s.code == 10101) sets.push_back(s.params);
  // The settings receiver stores the dialog's values itself.
  EXPECT_EQ(sets, (std::vector<std::string>{"{\"layout_name\":\"from page\"}"}));
  EXPECT_EQ(bus.Log().Count(18100), 1);
}

// Every begin message asks the page first; the model goes to the page and
// back, once, only when the page holds a change it has not handed over.
TEST_F(AppControllerTest, TheModelCrossesOnlyWhenThePageChanged) {
  const int begins[] = {11100, 11101, 11102, 11104, 11105, 11106, 11107, 11108, 11113, 11114, 11115};
  for (bool changed : {false, true}) {
    fakes[10000]->SetResponder(Replies({{10100, "{\"layout_name\":\"m\"}\n"}}));
    fakes[14000]->SetResponder([changed](int, const std::string& params, std::string& reply) {
      const Json::Value envelope = ParseJson(params);
      reply = json::HasMember(envelope, "params") ? json::GetString(envelope, "params")
                                                  : (changed ? "{\"changes\":true}" : "{\"changes\":false}");
      return true;
    });
    for (int begin : begins) {
      SCOPED_TRACE(std::to_string(begin) + (changed ? " changed" : " unchanged"));
      bus.Send(11000, app::kClearCurrentAction);
      bus.Log().Clear();
      bus.Send(11000, begin, "{}");
      int modelTrips = 0;
      int questions = 0;
      for (const Sent& s : bus.Log().All()) {
        if (s.code != 14100) continue;
        const Json::Value envelope = ParseJson(s.params);
        EXPECT_EQ(json::GetInt(envelope, "method"), 14201);
        (json::HasMember(envelope, "params") ? modelTrips : questions) += 1;
      }
      EXPECT_EQ(questions, 1);
      EXPECT_EQ(modelTrips, changed ? 1 : 0);
      EXPECT_EQ(bus.Log().Count(10100), changed ? 1 : 0);
      EXPECT_EQ(bus.Log().Count(10101), changed ? 1 : 0);
    }
  }
}

// The settings are read from the model without its pages; the shown page's
// file is written before the editor loads, the others later (10114).
TEST_F(AppControllerTest, BuildEditorLayoutReadsTheSettingsWithoutThePages) {
  fakes[10000]->SetResponder(Replies({{10100, R"({"layout_name":"L","useFlatModel":true})"},
                                      {10114, R"({"success":true})"}}));
  bus.Send(11000, app::kBuildEditorLayout);
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{10100, 18102, 10114, 14102}));
  EXPECT_EQ(bus.Log().Last(10100), "{\"pages\":false,\"editorData\":false}");
  EXPECT_EQ(bus.Log().Last(10114), "{\"shown\":true}\n");
  EXPECT_EQ(bus.Log().Last(18102),
            "{\"frameworkComponents\":null,\"layout_name\":\"L\",\"useFlatModel\":true,\"user_email\":null}\n");
  EXPECT_EQ(bus.Log().Last(14102), "null\n");
}

class NewProjectControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id : {10000, 11000, 13000, 22000, 26000}) fakes[id] = bus.Fake(id);
    controller.reset(new NewProjectController(bus.Dispatcher()));
    bus.Attach(27000, controller.get());
  }
  TestBus bus;
  std::map<int, FakeReceiver*> fakes;
  std::unique_ptr<NewProjectController> controller;
};

TEST_F(NewProjectControllerTest, UnsavedChangesGoToThePrompt) {
  fakes[10000]->SetResponder(Replies({{10103, "{\"changes\":true}\n"}}));
  bus.Send(27000, newproject::kCheckUnsavedChanges);
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{10103, 26103}));
  bus.Log().Clear();
  fakes[10000]->SetResponder(Replies({{10103, "{\"changes\":false}\n"}}));
  bus.Send(27000, newproject::kCheckUnsavedChanges);
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{10103, 11110}));
}

TEST_F(NewProjectControllerTest, CreatesFromTheStoredConfiguration) {
  fakes[10000]->SetResponder(Replies({{10106, "{\"model\":1}\n"}}));
  bus.Send(27000, newproject::kCreateNewProject);
  EXPECT_EQ(bus.Log().Last(10106), "{\"gridConfig\":\"\"}\n");
  EXPECT_EQ(bus.Send(27000, newproject::kSetNewProjectConfig, "not json"), "");
  bus.Log().Clear();
  bus.Send(27000, newproject::kCreateNewProject);
  bus.Send(27000, newproject::kCreateNewProject);
  EXPECT_EQ(bus.Log().Codes(), (std::vector<int>{10106, 11112, 22101, 11109, 10106, 11112, 22101, 11109}));
  EXPECT_EQ(bus.Log().Last(10106), "{\"gridConfig\":\"not json\"}\n");
  EXPECT_EQ(bus.Log().Last(11112), "{\"model\":1}\n");
  EXPECT_EQ(bus.Log().Last(22101), "{\"title\":\"New Project\"}\n");
}

TEST(QSGControllerTest, OpensTheGuideInTheBrowser) {
  TestBus bus;
  bus.Fake(13000);
  QSGController qsg(bus.Dispatcher());
  bus.Attach(30000, &qsg);
  EXPECT_EQ(bus.Send(30000, qsg::kOpenQuickStartGuide), "");
  const std::string url = json::GetString(ParseJson(bus.Log().Last(13101)), "url");
  EXPECT_EQ(url.substr(0, 8), "https://");
  EXPECT_NE(url.find("/help/articles/1231"), std::string::npos);
}

}  // namespace

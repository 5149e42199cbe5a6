// The help, Get Started and sharing receivers with recording stand-ins for
// their dialogs: what each code sends on, in which order, and what it
// answers.
#include "../core/ProjectTestBus.h"
#include "interfaces/IGetStarted.h"
#include "interfaces/IHelp.h"
#include "interfaces/ISocialize.h"
#include "text/JsonAccess.h"

#include <gtest/gtest.h>

using projecttest::Replies;
using projecttest::TestBus;

namespace {

class RecordingHelp : public IHelp {
 public:
  using IHelp::IHelp;
  std::string DisplayHelpDialog(const std::string& params) override {
    HelpText help;
    if (!ReadHelp(params, help)) return std::string();
    shown.push_back(help.boldMessage + "|" + help.message + "|" + help.okButton + "|" + help.helpText + "|" +
                    help.helpURL);
    return "{}";
  }
  std::vector<std::string> shown;
};

class RecordingGetStarted : public IGetStarted {
 public:
  RecordingGetStarted(DispatcherManager* d, std::vector<std::string>* steps) : IGetStarted(d), m_steps(steps) {}
  void ShowGetStartedDialog() override { m_steps->push_back("show"); }
  void CloseGetStartedDialog() override { m_steps->push_back("close"); }

 private:
  std::vector<std::string>* m_steps;
};

class RecordingSocialize : public ISocialize {
 public:
  using ISocialize::ISocialize;
  std::string IsInternetAvailable(const std::string&) override {
    return online ? "{\"is_internet\":true}\n" : "{\"is_internet\":false}\n";
  }
  void OpenSocializePage(const std::string& address) override { opened.push_back(address); }
  bool online = true;
  std::vector<std::string> opened;
};

std::string Message(const std::string& params) { return json::GetString(ParseJson(params), "message"); }

TEST(HelpReceiverTest, HandsTheBoxItsTextsInOrder) {
  TestBus bus;
  bus.Fake(19000);
  RecordingHelp receiver(bus.Dispatcher());
  bus.Attach(31000, &receiver);

  EXPECT_EQ(bus.Send(31000, 31100,
                     R"({"bold_message":"Export","message":"Upload it","okButton":"Got it",)"
                     R"("helpText":"More","helpURL":"https://example.org/help"})"),
            "{}");
  EXPECT_EQ(bus.Send(31000, 31100, R"({"message":"Only this","okButton":"OK"})"), "{}");
  ASSERT_EQ(receiver.shown.size(), 2u);
  EXPECT_EQ(receiver.shown[0], "Export|Upload it|Got it|More|https://example.org/help");
  EXPECT_EQ(receiver.shown[1], "|Only this|OK||");
}

TEST(HelpReceiverTest, MissingButtonIsLoggedWithTheAlertText) {
  for (const char* params : {R"({"message":"m"})", R"({"okButton":"OK"})", "", R"({"message":1,"okButton":"OK"})"}) {
    SCOPED_TRACE(params);
    TestBus bus;
    bus.Fake(19000);
    RecordingHelp receiver(bus.Dispatcher());
    bus.Attach(31000, &receiver);
    EXPECT_EQ(bus.Send(31000, 31100, params), "");
    EXPECT_TRUE(receiver.shown.empty());
    EXPECT_EQ(Message(bus.Log().Last(19105)), "Missing \"message\" or \"okButton\" param on DisplayEditorAlertDialog");
  }
}

class GetStartedReceiverTest : public ::testing::Test {
 protected:
  GetStartedReceiverTest() : receiver(bus.Dispatcher(), &steps) {
    bus.Attach(36000, &receiver);
    for (int id : {13000, 19000, 28000, 30000}) bus.Fake(id, Track(id));
    bus.Fake(20000, [this](int code, const std::string&, std::string& reply) {
      steps.push_back(std::to_string(code));
      if (code != 20123) return false;
      reply = showOnStart ? "{\"show\":true}\n" : "{\"show\":false}\n";
      return true;
    });
  }
  projecttest::FakeReceiver::Responder Track(int) {
    return [this](int code, const std::string&, std::string&) {
      steps.push_back(std::to_string(code));
      return false;
    };
  }

  TestBus bus;
  std::vector<std::string> steps;
  RecordingGetStarted receiver;
  bool showOnStart = true;
};

TEST_F(GetStartedReceiverTest, EachCodeSendsItsStepsInOrder) {
  struct Case {
    int code;
    const char* params;
    bool showOnStart;
    std::vector<std::string> steps;
  } cases[] = {
      {36100, "", true, {"20123", "show"}},
      {36100, "", false, {"20123"}},
      {36101, "", true, {"30100"}},
      {36102, "", true, {"13101"}},
      {36103, "", true, {"28107", "close"}},
      {36104, "", true, {"close"}},
      {36105, R"({"show":false})", true, {"20122"}},
      {36105, R"({"show":true})", true, {"20122"}},
      {36105, "{}", true, {"19105"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    steps.clear();
    bus.Log().Clear();
    showOnStart = c.showOnStart;
    EXPECT_EQ(bus.Send(36000, c.code, c.params), "");
    EXPECT_EQ(steps, c.steps);
  }
}

TEST_F(GetStartedReceiverTest, StoresTheChoiceAndOpensTheVideoOverHttps) {
  bus.Send(36000, 36105, R"({"show":false})");
  EXPECT_EQ(bus.Log().Last(20122), "{\"show\":false}\n");
  bus.Send(36000, 36105, R"({"show":1})");
  EXPECT_EQ(bus.Log().Last(20122), "{\"show\":true}\n");

  bus.Send(36000, 36102);
  const std::string url = json::GetString(ParseJson(bus.Log().Last(13101)), "url");
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  EXPECT_EQ(bus.Log().Last(30100), "");

  bus.Send(36000, 36105, R"({"shown":false})");
  EXPECT_EQ(Message(bus.Log().Last(19105)), "Missing \"show\" param on DontShowAgainGetStart");
}

class SocializeReceiverTest : public ::testing::Test {
 protected:
  SocializeReceiverTest() : receiver(bus.Dispatcher()) {
    bus.Attach(35000, &receiver);
    bus.Fake(17000);
    bus.Fake(19000);
  }
  TestBus bus;
  RecordingSocialize receiver;
};

TEST_F(SocializeReceiverTest, OnlineOpensTheSharePageWithTheAnchorEncoded) {
  const struct {
    const char* request;
    const char* queryEnd;
  } cases[] = {
      {"#feature", "?product=Loomstead&request=%23feature"},
      {"#share", "?product=Loomstead&request=%23share"},
      {"#Bootstrap3Grids", "?product=Loomstead&request=%23Bootstrap3Grids"},
      {"a&b=c d", "?product=Loomstead&request=a%26b%3Dc%20d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    receiver.opened.clear();
    Json::Value params(Json::objectValue);
    params["request"] = c.request;
    EXPECT_EQ(bus.Send(35000, 35101, WriteJson(params)), "{\"success\":true}\n");
    ASSERT_EQ(receiver.opened.size(), 1u);
    const std::string& address = receiver.opened[0];
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    EXPECT_NE(address.find("/socialize-and-do/?"), std::string::npos) << address;
    const std::string end = c.queryEnd;
    ASSERT_GE(address.size(), end.size());
    EXPECT_EQ(address.substr(address.size() - end.size()), end);
  }
  EXPECT_EQ(bus.Log().Count(17100), 0);
}

TEST_F(SocializeReceiverTest, OfflineShowsTheAlertAndOpensNothing) {
  receiver.online = false;
  EXPECT_EQ(bus.Send(35000, 35101, R"({"request":"#feature"})"), "{\"success\":false}\n");
  EXPECT_TRUE(receiver.opened.empty());
  EXPECT_EQ(bus.Log().Last(17100),
            "{\"message\":\"For socializing & sharing you need an Internet connection!.\",\"okButton\":\"OK\"}\n");
}

TEST_F(SocializeReceiverTest, MissingRequestIsLoggedAndAnswersEmpty) {
  for (const char* params : {"{}", "", R"({"request":5})"}) {
    SCOPED_TRACE(params);
    EXPECT_EQ(bus.Send(35000, 35101, params), "");
    EXPECT_EQ(Message(bus.Log().Last(19105)), "Missing or \"request\" param on ShowSocializeDialog");
  }
  EXPECT_TRUE(receiver.opened.empty());
  EXPECT_EQ(bus.Log().Count(17100), 0);
}

}  // namespace

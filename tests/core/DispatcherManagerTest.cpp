#include "BusTestReceivers.h"
#include "buscodes/LoggerControllerCodes.h"

#include <gtest/gtest.h>

namespace {

const char kDispatching[] = "DispatcherManager dispatching message eTypeMessage ";
const char kDispatched[] = "DispatcherManager dispatched message eTypeMessage ";

class Bus : public ::testing::Test {
 protected:
  DispatcherManager dispatcher;
  FakeLogger logger{&dispatcher};
  EchoReceiver echo{&dispatcher};

  void WithLogger() { ASSERT_TRUE(dispatcher.Attach(logger::kId, &logger)); }
  void WithEcho() { ASSERT_TRUE(dispatcher.Attach(13000, &echo)); }

  std::string Send(int id, int code, const std::string& params) {
    std::string payload = params;
    dispatcher.Dispatch(id, code, payload);
    return payload;
  }
};

TEST_F(Bus, RoutesToTheHandlerAndReplacesThePayload) {
  WithEcho();
  EXPECT_EQ("upper:abc", Send(13000, 13101, "abc"));
  EXPECT_EQ(1, echo.calls);
}

TEST_F(Bus, TracesBothSidesOfADispatchWhileTheLoggerIsAttached) {
  WithLogger();
  WithEcho();
  EXPECT_EQ("upper:{\"a\":1}\n", Send(13000, 13101, "{\"a\":1}\n"));
  ASSERT_EQ(2u, logger.lines.size());
  EXPECT_EQ(logger::kLogDebug, logger.lines[0].code);
  EXPECT_EQ(std::string(kDispatching) + "13101 to Controller 13000 with message {\"a\":1}\n", logger.lines[0].message);
  EXPECT_EQ(std::string(kDispatched) + "13101 to Controller 13000 with response upper:{\"a\":1}\n",
            logger.lines[1].message);
  // The trace reaches the logger as a WriteJson text.
  EXPECT_EQ(MessageText(logger.lines[0].message), logger.lines[0].raw);
}

TEST_F(Bus, UnattachedReceiverAndUnregisteredCode) {
  struct Case {
    const char* name;
    bool logger;
    int id;
    int code;
    std::vector<std::string> debug;
    std::vector<std::string> errors;
  };
  const std::string missing99 = "DispatcherManager has not the controller/interface with code 99000 attached";
  const std::string missingCode = "MessageReceiver has not the the method with code 13199 attached";
  const Case cases[] = {
      {"unattached id with logger: one error, no trace", true, 99000, 99100, {}, {missing99}},
      {"unattached id without logger: nothing", false, 99000, 99100, {}, {}},
      {"unregistered code: trace, error, trace",
       true,
       13000,
       13199,
       {std::string(kDispatching) + "13199 to Controller 13000 with message p",
        std::string(kDispatched) + "13199 to Controller 13000 with response p"},
       {missingCode}},
      {"unregistered code without logger: dropped", false, 13000, 13199, {}, {}},
      {"19102 to a receiver without it: traced, no error",
       true,
       13000,
       logger::kLogDebug,
       {std::string(kDispatching) + "19102 to Controller 13000 with message p",
        std::string(kDispatched) + "19102 to Controller 13000 with response p"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DispatcherManager d;
    FakeLogger log(&d);
    EchoReceiver e(&d);
    if (c.logger) d.Attach(logger::kId, &log);
    d.Attach(13000, &e);
    std::string payload = "p";
    d.Dispatch(c.id, c.code, payload);
    EXPECT_EQ("p", payload);
    EXPECT_EQ(c.debug, log.Messages(logger::kLogDebug));
    EXPECT_EQ(c.errors, log.Messages(logger::kLogError));
    EXPECT_EQ(0, e.calls);
  }
}

TEST_F(Bus, UnregisteredCodeErrorComesBetweenTheTraceLines) {
  WithLogger();
  WithEcho();
  Send(13000, 13199, "p");
  ASSERT_EQ(3u, logger.lines.size());
  EXPECT_EQ(logger::kLogDebug, logger.lines[0].code);
  EXPECT_EQ(logger::kLogError, logger.lines[1].code);
  EXPECT_EQ(logger::kLogDebug, logger.lines[2].code);
}

TEST_F(Bus, DispatchToTheLoggerIsNeverTraced) {
  WithLogger();
  for (int code : {logger::kLogDebug, logger::kLogError, 19199}) {
    SCOPED_TRACE(code);
    logger.lines.clear();
    Send(logger::kId, code, MessageText("x"));
    for (const auto& l : logger.lines) EXPECT_EQ(std::string::npos, l.message.find("DispatcherManager")) << l.message;
  }
  // The logger's own unknown code is reported to itself, untraced.
  EXPECT_EQ(std::vector<std::string>{"MessageReceiver has not the the method with code 19199 attached"},
            logger.Messages(logger::kLogError));
}

TEST_F(Bus, AttachAndDetach) {
  EchoReceiver second(&dispatcher);
  EXPECT_TRUE(dispatcher.Attach(13000, &echo));
  EXPECT_FALSE(dispatcher.Attach(13000, &second));
  Send(13000, 13101, "x");
  EXPECT_EQ(1, echo.calls);
  EXPECT_EQ(0, second.calls);

  EXPECT_TRUE(dispatcher.Detach(13000));
  EXPECT_FALSE(dispatcher.Detach(13000));
  EXPECT_EQ("x", Send(13000, 13101, "x"));
  EXPECT_EQ(1, echo.calls);
  EXPECT_FALSE(dispatcher.Attach(14000, nullptr));
}

TEST_F(Bus, DetachedLoggerEndsTracingAndReporting) {
  WithLogger();
  WithEcho();
  dispatcher.Detach(logger::kId);
  Send(13000, 13101, "x");
  Send(99000, 1, "x");
  EXPECT_TRUE(logger.lines.empty());
}

TEST_F(Bus, HandlerWithEmptyPayloadSeesNullAndReportsTheMissingMember) {
  WithLogger();
  WithEcho();
  EXPECT_EQ("", Send(13000, 13102, ""));
  EXPECT_EQ(std::vector<std::string>{"Missing \"level\" param on SetLogLevel"}, logger.Messages(logger::kLogError));
  EXPECT_EQ("{\"level\":3}\n", Send(13000, 13102, "{\"level\":3}"));
}

TEST_F(Bus, ThrowingHandlerIsReportedAndLeavesThePayload) {
  WithLogger();
  WithEcho();
  struct Case {
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      {"std", "Exception in method 13103: broken"},
      {"{\"n\":\"text\"}", "Exception in method 13103: Value is not convertible to Int."},
      {"[1,2]", "Exception in method 13103: "},  // operator[] on an array
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    logger.lines.clear();
    EXPECT_EQ(c.params, Send(13000, 13103, c.params));
    const auto errors = logger.Messages(logger::kLogError);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(0u, errors[0].find(c.error)) << errors[0];
  }
}

TEST_F(Bus, ThrowingHandlerWithoutLoggerStillReturns) {
  WithEcho();
  EXPECT_EQ("std", Send(13000, 13103, "std"));
}

TEST_F(Bus, NestedDispatchIsTracedInsideTheOuterOne) {
  WithLogger();
  WithEcho();
  EXPECT_EQ("fwd:upper:q", Send(13000, 13104, "q"));
  const auto debug = logger.Messages(logger::kLogDebug);
  ASSERT_EQ(4u, debug.size());
  EXPECT_EQ(std::string(kDispatching) + "13104 to Controller 13000 with message q", debug[0]);
  EXPECT_EQ(std::string(kDispatching) + "13101 to Controller 13000 with message q", debug[1]);
  EXPECT_EQ(std::string(kDispatched) + "13101 to Controller 13000 with response upper:q", debug[2]);
  EXPECT_EQ(std::string(kDispatched) + "13104 to Controller 13000 with response fwd:upper:q", debug[3]);
}

TEST_F(Bus, VirtualHandlerIsCalledThroughTheSubclass) {
  DerivedEcho derived(&dispatcher);
  dispatcher.Attach(13000, &derived);
  EXPECT_EQ("derived", Send(13000, 13105, ""));
}

TEST_F(Bus, TracesRedactPasswords) {
  WithLogger();
  WithEcho();
  Send(13000, 13101, "{\"email\":\"a@b.c\",\"password\":\"hunter2\"}\n");
  for (const auto& l : logger.lines) EXPECT_EQ(std::string::npos, l.raw.find("hunter2")) << l.raw;
  EXPECT_EQ(
      std::string(kDispatching) + "13101 to Controller 13000 with message {\"email\":\"a@b.c\",\"password\":\"***\"}\n",
      logger.lines[0].message);
}

// A page message with an address and a long run of letters once ended the
// program from inside the trace.
TEST_F(Bus, TracesOfAnyPayloadNeverEndTheDispatch) {
  WithLogger();
  WithEcho();
  const std::string run(30000, 'a');
  const std::string payloads[] = {
      "{\"url\":\"https://ann:hunter2@" + run + "@h/\"}\n",
      "{\"password\":\"hunter2\",\"x\":\"" + run,
      "see ftp://ann:hunter2@host/ and http://" + run + "@" + run,
  };
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload.substr(0, 40));
    logger.lines.clear();
    std::string reply;
    ASSERT_NO_THROW(reply = Send(13000, 13101, payload));
    EXPECT_TRUE(reply == "upper:" + payload);
    ASSERT_EQ(2u, logger.lines.size());
    for (const auto& l : logger.lines) EXPECT_EQ(std::string::npos, l.raw.find("hunter2"));
  }
}

// A logger that fails while a trace line is written loses that line; the
// message itself is delivered and answered.
TEST_F(Bus, ALoggerThatThrowsDoesNotStopTheDispatch) {
  struct ThrowingLogger : MessageReceiver {
    using MessageReceiver::MessageReceiver;
    void Receive(int, std::string&) override { throw std::runtime_error("log full"); }
  } thrower(&dispatcher);
  ASSERT_TRUE(dispatcher.Attach(logger::kId, &thrower));
  WithEcho();
  std::string reply;
  ASSERT_NO_THROW(reply = Send(13000, 13101, "abc"));
  EXPECT_EQ("upper:abc", reply);
  EXPECT_EQ(1, echo.calls);
}

TEST_F(Bus, TracingOffKeepsErrorsAndDropsTraceLines) {
  WithLogger();
  WithEcho();
  dispatcher.SetTracing(false);
  EXPECT_EQ("upper:x", Send(13000, 13101, "x"));
  Send(13000, 13199, "x");
  Send(99000, 1, "x");
  EXPECT_TRUE(logger.Messages(logger::kLogDebug).empty());
  EXPECT_EQ(2u, logger.Messages(logger::kLogError).size());
  dispatcher.SetTracing(true);
  Send(13000, 13101, "x");
  EXPECT_EQ(2u, logger.Messages(logger::kLogDebug).size());
}

TEST_F(Bus, ClosedBusDoesNothing) {
  WithLogger();
  WithEcho();
  dispatcher.Close();
  EXPECT_TRUE(dispatcher.IsClosed());
  EXPECT_EQ("x", Send(13000, 13101, "x"));
  EXPECT_EQ("x", Send(99000, 1, "x"));
  EXPECT_EQ(0, echo.calls);
  EXPECT_TRUE(logger.lines.empty());
}

}  // namespace

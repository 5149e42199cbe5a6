// Small helpers for the SQLite access class tests.
#pragma once

#include "CppSQLite3Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sqlitetest {

// Runs `call`, which must throw CppSQLite3Exception with exactly this code and
// message.
inline void ExpectThrows(const std::function<void()>& call, int code, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(code, e.ErrorCode());
    EXPECT_EQ(message, e.ErrorMessage());
  }
}

}  // namespace sqlitetest

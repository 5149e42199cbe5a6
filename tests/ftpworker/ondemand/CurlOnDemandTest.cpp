#include "CurlLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// True when a libcurl is mapped into this process.
bool CurlMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/libcurl") != std::string::npos) return true;
  return false;
}

}  // namespace

// A program that has not transferred anything has not loaded libcurl and
// the libraries it brings; the first use opens it and works as libcurl.
TEST(CurlOnDemand, OpenedByTheFirstUse) {
  EXPECT_FALSE(CurlMapped());

  CURL* handle = curllib::easy_init();
  ASSERT_NE(nullptr, handle);
  EXPECT_TRUE(CurlMapped());
  std::string error;
  EXPECT_TRUE(curllib::Available(&error)) << error;
  EXPECT_EQ("", error);

  // Values of each kind pass through as to libcurl itself.
  EXPECT_EQ(CURLE_OK, curllib::easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1:9/x"));
  EXPECT_EQ(CURLE_OK, curllib::easy_setopt(handle, CURLOPT_TIMEOUT_MS, 1000L));
  EXPECT_EQ(CURLE_OK, curllib::easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(5)));
  char* url = nullptr;
  EXPECT_EQ(CURLE_OK, curllib::easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url));
  EXPECT_STREQ("http://127.0.0.1:9/x", url);
  char* escaped = curllib::easy_escape(handle, "a b/c", 0);
  ASSERT_NE(nullptr, escaped);
  EXPECT_STREQ("a%20b%2Fc", escaped);
  curllib::free(escaped);

  curl_slist* list = curllib::slist_append(nullptr, "X-One: 1");
  ASSERT_NE(nullptr, list);
  EXPECT_STREQ("X-One: 1", list->data);
  curllib::slist_free_all(list);

  CURL* copy = curllib::easy_duphandle(handle);
  ASSERT_NE(nullptr, copy);
  curllib::easy_cleanup(copy);
  curllib::easy_reset(handle);
  curllib::easy_cleanup(handle);
}

// A numeric locale with a decimal comma (and a point between thousands), as
// under de_DE.UTF-8 and most of Europe, for the whole process while it
// lives. Test machines often have no such locale installed, so it is made
// with localedef into a private folder that LOCPATH names; it needs the
// charmaps of Debian's locales package. Header only: benchmarks use it too.
#pragma once

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

class DecimalCommaLocale {
 public:
  // folder: an empty folder of the caller's, kept while this object lives.
  explicit DecimalCommaLocale(const std::string& folder) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    m_before = before ? before : "C";
    std::ofstream(folder + "/comma.src") << "LC_NUMERIC\n"
                                            "decimal_point \",\"\n"
                                            "thousands_sep \".\"\n"
                                            "grouping 3;3\n"
                                            "END LC_NUMERIC\n";
    // Exit status 1 only warns of the categories left out on purpose.
    const std::string command = "localedef -c -i '" + folder + "/comma.src' -f ANSI_X3.4-1968 '" + folder +
                                "/lp_comma' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status == -1) return;
    setenv("LOCPATH", folder.c_str(), 1);
    m_active = std::setlocale(LC_NUMERIC, "lp_comma") != nullptr;
  }
  ~DecimalCommaLocale() {
    std::setlocale(LC_NUMERIC, m_before.c_str());
    unsetenv("LOCPATH");
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // True when the process now writes 1.5 as "1,5".
  bool active() const { return m_active && std::localeconv()->decimal_point[0] == ','; }

 private:
  std::string m_before;
  bool m_active = false;
};

// The bounds of a project file's project.json, in one place: the open
// refuses a file beyond them as too large, and the save never writes one,
// so what the save writes the open takes. Both measure the text the same
// way (Meter, fed what lies outside its strings) and tell the user the same
// reason (Beyond).
//
// What an open costs grows with the text kept (the whole program about ten
// bytes a byte of page text: bench/README.md), with the number of values
// (each costs about a hundred bytes once parsed, however short its text)
// and, far beyond its size, with the length of a single number (the parser
// copies and converts it whole): the bounds keep each of them.
//
// Threads: plain values and functions.
#pragma once

#include <cstddef>
#include <string>

class ProjectFileBounds {
 public:
  // The text kept once the pictures an older file holds inline are out:
  // what every build kept, so every file the program wrote opens and every
  // project it holds saves. The open and the save keep it; text is refused
  // where it is added (a paste, a page), never where the user saves.
  static constexpr unsigned long long kMaxModelBytes = 128ULL << 20;
  // JSON values, as Meter counts them: at this limit the values take about
  // 140 MB beside the largest text's, so an open stays under 1 GB; a
  // project's pages are a few values each, its style members a few thousand.
  static constexpr unsigned long long kMaxModelValues = 500000;
  // Characters of one number: no program writes a longer one (a double
  // needs 24 at most), and a 126 MB number cost 783 MB to parse.
  static constexpr unsigned long long kMaxNumberChars = 1000;

  struct Limits {
    unsigned long long maxBytes = kMaxModelBytes;
    unsigned long long maxValues = kMaxModelValues;
    unsigned long long maxNumberChars = kMaxNumberChars;
  };

  // Measures a JSON text a character at a time, fed every character that
  // lies outside its strings and comments.
  class Meter {
   public:
    void Outside(unsigned char c) {
      switch (c) {
        case '{':
        case '[':
        case ',':
          ++m_values;
          m_number = 0;
          return;
        default:
          if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
            if (++m_number > m_longestNumber) m_longestNumber = m_number;
          } else {
            m_number = 0;
          }
      }
    }
    // Containers and commas: about the values the text holds (never more
    // than a parser makes of it).
    unsigned long long Values() const { return m_values; }
    unsigned long long LongestNumber() const { return m_longestNumber; }

   private:
    unsigned long long m_values = 0;
    unsigned long long m_number = 0;
    unsigned long long m_longestNumber = 0;
  };

  // Why a text of `bytes` bytes so measured is beyond the limits, in words
  // for the user that name the bound ("It holds more than 500,000 values,
  // the most a project file may hold."); empty when it is within them.
  static std::string Beyond(unsigned long long bytes, const Meter& meter, const Limits& limits);
  static std::string Beyond(unsigned long long bytes, const Meter& meter);

  // The same for a whole JSON text as the program writes it (strings with
  // escapes, no comments), within the bounds of a project file.
  static std::string Beyond(const std::string& text);
  static std::string Beyond(const std::string& text, const Limits& limits);

  // Why a project of `bytes` bytes of text, counted with what is being
  // added, may not take it ("It would hold more than 128 MB of text besides
  // its pictures, ..."); empty when it may.
  static std::string AddedBeyond(unsigned long long bytes);
};

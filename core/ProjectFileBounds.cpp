/*
 * Says in one sentence for the user which bound a project.json passes, or answers empty when it
 * passes none. The text overloads walk the text once and feed a Meter each character outside
 * strings; inside a string the character after a backslash is skipped, so an escaped quote never
 * ends it. They then check the text's length and the Meter, while AddedBeyond checks a byte count
 * alone.
 */
#include "ProjectFileBounds.h"

namespace {

// 500000 as "500,000": the bounds are told to the user.
std::string Grouped(unsigned long long n) {
  std::string digits = std::to_string(n);
  // Inserts a comma every three digits from the right: "1234567" gets one at 4, then at 1, giving
  // "1,234,567".
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string Size(unsigned long long bytes) {
  // Only whole mebibytes read as MB: 128 << 20 gives "128 MB", and one byte more gives a grouped
  // byte count.
  if (bytes >= (1ULL << 20) && bytes % (1ULL << 20) == 0) return Grouped(bytes >> 20) + " MB";
  return Grouped(bytes) + " bytes";
}

}  // namespace

std::string ProjectFileBounds::Beyond(unsigned long long bytes, const Meter& meter, const Limits& limits) {
  // The checks run in this order, and only the first bound passed is named.
  if (bytes > limits.maxBytes)
    return "It holds more than " + Size(limits.maxBytes) +
           " of text besides its pictures, the most a project file may hold.";
  if (meter.Values() > limits.maxValues)
    return "It holds more than " + Grouped(limits.maxValues) + " values, the most a project file may hold.";
  if (meter.LongestNumber() > limits.maxNumberChars)
    return "It holds a number of more than " + Grouped(limits.maxNumberChars) +
           " characters, the longest a project file may hold.";
  return std::string();
}

std::string ProjectFileBounds::AddedBeyond(unsigned long long bytes) {
  if (bytes <= kMaxModelBytes) return std::string();
  return "It would hold more than " + Size(kMaxModelBytes) +
         " of text besides its pictures, the most a project file may hold.";
}

std::string ProjectFileBounds::Beyond(unsigned long long bytes, const Meter& meter) {
  return Beyond(bytes, meter, Limits());
}

std::string ProjectFileBounds::Beyond(const std::string& text) { return Beyond(text, Limits()); }

std::string ProjectFileBounds::Beyond(const std::string& text, const Limits& limits) {
  Meter meter;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else {
      inString = c == '"';
      meter.Outside(static_cast<unsigned char>(c));
    }
  }
  return Beyond(text.size(), meter, limits);
}

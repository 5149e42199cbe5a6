#include "ScriptCipher.h"

#include "Base64.h"

#include "platform/SafeFile.h"

// The low-level Blowfish calls are deprecated in OpenSSL 3 but still the
// plain way to run single ECB blocks without loading the legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bio.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

const char kScriptKeyFileName[] = "scripts.keys";

std::string DecodeBase64(const std::string& text) {
  std::string out;
  if (!DecodeBase64Exact(text.data(), text.data() + text.size(), out)) out.clear();
  out.resize(text.size(), '\0');
  return out;
}

std::string DecryptBlowfishEcb(const std::string& data, const std::string& key, const int& length) {
  if (length <= 0) return std::string();
  std::string blocks = data;
  blocks.resize((data.size() + 7) / 8 * 8, '\0');

  BF_KEY schedule;
  // BF_set_key itself cuts the key to 72 bytes; an empty key is not valid
  // Blowfish, so a single zero byte stands in (nothing opens with it).
  const std::string keyBytes = key.empty() ? std::string(1, '\0') : key;
  BF_set_key(&schedule, static_cast<int>(std::min<size_t>(keyBytes.size(), INT_MAX)),
             reinterpret_cast<const unsigned char*>(keyBytes.data()));

  unsigned char* p = reinterpret_cast<unsigned char*>(&blocks[0]);
  for (size_t at = 0; at < blocks.size(); at += 8) BF_ecb_encrypt(p + at, p + at, &schedule, BF_DECRYPT);

  if (static_cast<size_t>(length) < blocks.size()) blocks.resize(static_cast<size_t>(length));
  return blocks;
}

static bool SafeBlobName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

bool ReadScriptKeys(const std::string& keyFilePath, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  std::ifstream in(keyFilePath, std::ios::binary);
  if (!in) {
    error = "Cannot read the script key file " + keyFilePath;
    return false;
  }
  std::string line;
  int number = 0;
  std::vector<ScriptKey> read;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    ScriptKey entry;
    long long length = -1;
    std::string extra;
    if (!(fields >> entry.file >> entry.key >> length) || (fields >> extra) || length < 0 || length > INT_MAX ||
        !SafeBlobName(entry.file)) {
      error = "Malformed line " + std::to_string(number) + " in the script key file " + keyFilePath;
      return false;
    }
    entry.length = static_cast<int>(length);
    read.push_back(entry);
  }
  keys.swap(read);
  return true;
}

bool OpenEncipheredScript(const std::string& folder, const ScriptKey& entry, std::string& plain, std::string& error) {
  plain.clear();
  if (!SafeBlobName(entry.file)) {
    error = "Invalid script file name";
    return false;
  }
  const std::string path = folder + "/" + entry.file;
  std::string blob;
  if (!platform::ReadWholeFile(path, blob)) {
    error = "Cannot read the script " + path;
    return false;
  }
  // Tolerate a final line break left by editors and tools.
  while (!blob.empty() && (blob.back() == '\n' || blob.back() == '\r')) blob.pop_back();
  // DecodeBase64 pads its result with zeros up to the text's length; a
  // plain length beyond the real ciphertext means the blob and the key file
  // do not belong together.
  size_t cipherBytes = blob.size() / 4 * 3;
  for (size_t i = blob.size(); i > 0 && blob[i - 1] == '=' && cipherBytes > 0; --i) --cipherBytes;
  if (static_cast<size_t>(entry.length) > cipherBytes) {
    error = "The script " + path + " is shorter than its key file says";
    return false;
  }
  plain = DecryptBlowfishEcb(DecodeBase64(blob), entry.key, entry.length);
  return true;
}

// Build-time tool: enciphers the editor's scripts for the library folder.
//
//   lp_encipher_scripts --out <folder> [--keys <key list>] <script>...
//
// Each script becomes <folder>/<name>.enc: the script's bytes, completed
// with zero bytes to whole 8-byte blocks, enciphered with Blowfish in ECB
// mode and written as one line of standard base64. <folder>/scripts.keys
// lists, in the order of the arguments (the load order), each blob with its
// key text (96 hexadecimal characters, used as characters) and the plain
// length. The program reads that file at run time; no key is compiled in.
//
// Keys come from the optional key list ("<script name> <key text>" per line,
// "#" starts a comment); scripts without an entry get a new random key.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

const char kKeyFileName[] = "scripts.keys";  // the program looks for this name

bool ReadFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  content = s.str();
  return true;
}

// Writes through a temporary name, so an interrupted build never leaves a
// half-written blob that looks current.
bool WriteFile(const std::string& path, const std::string& content) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(content.data(), static_cast<std::streamsize>(content.size()))) return false;
    out.close();
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsKeyText(const std::string& key) {
  if (key.size() != 96) return false;
  for (char c : key)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool NewKey(std::string& key) {
  unsigned char bytes[48];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  static const char hex[] = "0123456789ABCDEF";
  key.clear();
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 0x0F];
  }
  return true;
}

bool ReadKeyList(const std::string& path, std::map<std::string, std::string>& keys, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the key list " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::string name, key, extra;
    if (!(fields >> name >> key) || (fields >> extra) || !IsKeyText(key)) {
      error = path + ":" + std::to_string(number) + ": expected \"<script name> <96 hexadecimal characters>\"";
      return false;
    }
    keys[name] = key;
  }
  return true;
}

std::string Encipher(const std::string& plain, const std::string& key) {
  std::string blocks = plain;
  blocks.resize((plain.size() + 7) / 8 * 8, '\0');
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
  unsigned char* p = reinterpret_cast<unsigned char*>(&blocks[0]);
  for (size_t at = 0; at < blocks.size(); at += 8) BF_ecb_encrypt(p + at, p + at, &schedule, BF_ENCRYPT);

  std::string text(4 * ((blocks.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                reinterpret_cast<const unsigned char*>(blocks.data()), static_cast<int>(blocks.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

int Usage() {
  std::cerr << "usage: lp_encipher_scripts --out <folder> [--keys <key list>] <script>...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir;
  std::string keyList;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc)
      outDir = argv[++i];
    else if (arg == "--keys" && i + 1 < argc)
      keyList = argv[++i];
    else if (arg.rfind("--", 0) == 0)
      return Usage();
    else
      scripts.push_back(arg);
  }
  if (outDir.empty() || scripts.empty()) return Usage();

  std::map<std::string, std::string> givenKeys;
  std::string error;
  if (!keyList.empty() && !ReadKeyList(keyList, givenKeys, error)) {
    std::cerr << "lp_encipher_scripts: " << error << "\n";
    return 1;
  }
  mkdir(outDir.c_str(), 0755);

  std::ostringstream keyFile;
  keyFile << "# Enciphered editor scripts in load order: <blob> <key text> <plain length>\n";
  std::set<std::string> seen;
  for (const std::string& script : scripts) {
    const std::string name = BaseName(script);
    if (name.empty() || !seen.insert(name).second) {
      std::cerr << "lp_encipher_scripts: duplicate or empty script name: " << script << "\n";
      return 1;
    }
    std::string plain;
    if (!ReadFile(script, plain)) {
      std::cerr << "lp_encipher_scripts: cannot read " << script << "\n";
      return 1;
    }
    if (plain.size() > static_cast<size_t>(INT_MAX) / 2) {
      std::cerr << "lp_encipher_scripts: script too large: " << script << "\n";
      return 1;
    }
    std::string key;
    auto given = givenKeys.find(name);
    if (given != givenKeys.end()) {
      key = given->second;
    } else if (!NewKey(key)) {
      std::cerr << "lp_encipher_scripts: no random bytes for a key\n";
      return 1;
    }
    const std::string blobName = name + ".enc";
    if (!WriteFile(outDir + "/" + blobName, Encipher(plain, key) + "\n")) {
      std::cerr << "lp_encipher_scripts: cannot write " << outDir << "/" << blobName << "\n";
      return 1;
    }
    keyFile << blobName << ' ' << key << ' ' << plain.size() << '\n';
  }
  if (!WriteFile(outDir + "/" + kKeyFileName, keyFile.str())) {
    std::cerr << "lp_encipher_scripts: cannot write " << outDir << "/" << kKeyFileName << "\n";
    return 1;
  }
  return 0;
}

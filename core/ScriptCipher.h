// Opening the editor's enciphered scripts: base64 text of Blowfish-ECB
// ciphertext, each with its own key text and plain length. The keys are not
// compiled in: the build writes them into a key file beside the blobs in the
// library folder (see tools/EncipherScripts.cpp for the writing side).
#pragma once

#include <string>
#include <vector>

// Standard base64 without line breaks. The result is as long as the input:
// the decoded bytes, then zero bytes. Invalid input decodes to zero bytes.
std::string DecodeBase64(const std::string& text);

// Blowfish in ECB mode keyed with the bytes of key (at most 72 are used);
// the data counts as whole 8-byte blocks, a short last block completed with
// zeros. Returns the first length bytes (0 for a negative length, at most
// what was deciphered).
std::string DecryptBlowfishEcb(const std::string& data, const std::string& key, const int& length);

// One line of the key file: blob file name (no folder), key text, plain length.
struct ScriptKey {
  std::string file;
  std::string key;
  int length = 0;
};

// Reads the key file: lines "<file> <key> <length>", in load order; blank
// lines and lines starting with "#" are skipped. A malformed line, or a file
// name with a folder in it, makes the whole file fail with an error text.
bool ReadScriptKeys(const std::string& keyFilePath, std::vector<ScriptKey>& keys, std::string& error);

// Reads folder/<entry.file> and deciphers it.
bool OpenEncipheredScript(const std::string& folder, const ScriptKey& entry, std::string& plain, std::string& error);

// Name of the key file that the build writes beside the blobs.
extern const char kScriptKeyFileName[];

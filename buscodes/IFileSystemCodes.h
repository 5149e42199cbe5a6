// Receiver 13000, IFileSystem (interfaces/IFileSystem.h): file and folder
// operations, and the well-known folders of PathTo. Each code is named after
// the handler that answers it.
#pragma once

namespace filesystem {

constexpr int kId = 13000;
constexpr int kOpenFile = 13100;
constexpr int kOpenURL = 13101;
constexpr int kPathTo = 13102;
constexpr int kFileExists = 13103;
constexpr int kCopyFile = 13104;
constexpr int kCopyDir = 13105;
constexpr int kRemoveDir = 13106;
constexpr int kDeleteLastPathComponent = 13107;
constexpr int kGetLastPathComponent = 13108;
constexpr int kCreateDirectory = 13109;
constexpr int kGetFileContents = 13110;
constexpr int kSetFileContents = 13111;
constexpr int kUnZipToFolder = 13112;
constexpr int kZipFolder = 13113;
constexpr int kListDirectory = 13114;
constexpr int kNormalizeFilePath = 13115;
constexpr int kClearNotValidCharsInFileName = 13116;
constexpr int kCheckFileNameHasNoValidChars = 13117;

// Well-known folders and files ("path_id" of PathTo).
constexpr int kLibraryFolder = 13200;
constexpr int kWorkingFolder = 13201;
constexpr int kCompressFolder = 13202;
constexpr int kDecompressFolder = 13203;
constexpr int kDocumentsFolder = 13204;
constexpr int kLogFile = 13205;
constexpr int kSeedSettingsDatabase = 13206;
constexpr int kSharedSettingsDatabase = 13207;

}  // namespace filesystem

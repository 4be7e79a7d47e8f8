// The Windows branches of the local file code and of the settings file, on
// real files: the work folder taken from the executable's path, the sharing
// modes that reads and writes ask for, file and folder names in the ANSI code
// page, and the settings file replaced while another program reads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/temp_dir.h"
#include "text/error.h"
#include "text/lines.h"
#include "text/local_file.h"

namespace velmora {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string SharingViolation() {
  return SystemErrorText(ERROR_SHARING_VIOLATION);
}

// A handle that another program holds on an existing file.
class OtherProgramsHandle {
 public:
  OtherProgramsHandle(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)),
        error_(GetLastError()) {}
  ~OtherProgramsHandle() {
    if (Opened()) CloseHandle(handle_);
  }
  OtherProgramsHandle(const OtherProgramsHandle&) = delete;
  OtherProgramsHandle& operator=(const OtherProgramsHandle&) = delete;

  bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD Error() const { return error_; }

 private:
  HANDLE handle_;
  DWORD error_;
};

std::wstring FromAnsi(const std::string& text) {
  int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The names in a folder as the file system holds them, in UTF-16.
std::vector<std::wstring> NamesIn(const std::string& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((FromAnsi(folder) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::string BytesOfWideName(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<cannot open>";
  std::string bytes(4096, '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

// The build folder as Windows names it: a path without a drive, as a Linux
// cross build gives it, is on the current drive, which under Wine is the
// drive Z: that holds the Linux root.
std::string BuildFolder() {
  char full[MAX_PATH] = {};
  DWORD length = GetFullPathNameA(VELMORA_TEST_EXE_DIR "/", MAX_PATH, full, nullptr);
  return std::string(full, length);
}

TEST(WorkFolder, IsTheFolderOfTheRunningExecutable) {
  const std::string folder = ExecutableFolder();
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder.substr(1, 2), ":\\") << folder;
  EXPECT_EQ(folder.back(), '\\') << folder;
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, folder.data(),
                           static_cast<int>(folder.size()), BuildFolder().data(),
                           static_cast<int>(BuildFolder().size())),
            CSTR_EQUAL)
      << folder << " is not " << BuildFolder();
  EXPECT_TRUE(FileExists(folder + VELMORA_TEST_EXE_NAME)) << folder;
}

TEST(SystemErrorText, HasNeitherFinalPeriodNorLineBreak) {
  for (DWORD error :
       {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}) {
    const std::string text = SystemErrorText(error);
    ASSERT_FALSE(text.empty()) << error;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << error;
    EXPECT_NE(text.back(), '.') << error;
  }
}

// Another program holds the file open; what may Lines do with it meanwhile?
// A read shares the file with other readers only; a write shares it with no
// one, also now that it replaces the file by renaming a new one over it.
struct SharingCase {
  const char* holder;
  DWORD access;
  DWORD share;
  bool can_load;
  bool can_save;
};

class FileSharingTest : public ::testing::TestWithParam<SharingCase> {};

TEST_P(FileSharingTest, LoadAndSaveWhileAnotherProgramHoldsTheFile) {
  const SharingCase& c = GetParam();
  testing::TempDir folder;
  const std::string path = folder.Path() + "SHARED.TXT";
  folder.Write("SHARED.TXT", "before\r\n");
  {
    OtherProgramsHandle other(path, c.access, c.share);
    ASSERT_TRUE(other.Opened()) << other.Error();

    Lines lines;
    if (c.can_load) {
      lines.LoadFromFile(path);
      ASSERT_EQ(lines.Count(), 1);
      EXPECT_EQ(lines.Get(0), "before");
    } else {
      EXPECT_THROW_MSG(lines.LoadFromFile(path), FileError,
                       "Cannot open file \"" + path + "\". " + SharingViolation());
    }

    Lines after;
    after.Add("after");
    if (c.can_save) {
      after.SaveToFile(path);
    } else {
      EXPECT_THROW_MSG(after.SaveToFile(path), FileError,
                       "Cannot create file \"" + path + "\". " + SharingViolation());
    }
  }
  EXPECT_EQ(folder.Read("SHARED.TXT"), c.can_save ? "after\r\n" : "before\r\n");
  // The new content was written beside the file; none of it is left.
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::wstring>{L"SHARED.TXT"});
}

INSTANTIATE_TEST_SUITE_P(
    Holders, FileSharingTest,
    ::testing::Values(SharingCase{"ReaderSharingReads", GENERIC_READ, FILE_SHARE_READ, true, false},
                      SharingCase{"ReaderSharingAll", GENERIC_READ, kShareAll, true, false},
                      SharingCase{"ReaderSharingNothing", GENERIC_READ, 0, false, false},
                      SharingCase{"WriterSharingAll", GENERIC_WRITE, kShareAll, false, false},
                      SharingCase{"AttributesOnly", FILE_READ_ATTRIBUTES, kShareAll, true, true}),
    [](const ::testing::TestParamInfo<SharingCase>& info) { return info.param.holder; });

TEST(FileSharing, AFileBeingWrittenIsHeldUntilClosed) {
  testing::TempDir folder;
  const std::string path = folder.Path() + "MEMBER.TXT";
  FileWriter writer(path);
  writer.Write("a\r\n");

  EXPECT_THROW_MSG(FileWriter second(path), FileError,
                   "Cannot create file \"" + path + "\". " + SharingViolation());
  Lines lines;
  EXPECT_THROW_MSG(lines.LoadFromFile(path), FileError,
                   "Cannot open file \"" + path + "\". " + SharingViolation());
  OtherProgramsHandle reader(path, GENERIC_READ, kShareAll);
  EXPECT_FALSE(reader.Opened());
  EXPECT_EQ(reader.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  writer.Close();
  lines.LoadFromFile(path);
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines.Get(0), "a");
}

// An Italian workstation runs with code page 1252: a member saved as
// "CAFF\xC8.TXT" in folder "LIB\xC8" must be that name in the file system,
// with the content's bytes unchanged.
TEST(AnsiNames, FoldersAndFilesKeepTheirCodePageNames) {
  CPINFO code_page{};
  ASSERT_TRUE(GetCPInfo(CP_ACP, &code_page));
  ASSERT_EQ(code_page.MaxCharSize, 1u) << "ANSI code page " << GetACP() << " is not single-byte";

  testing::TempDir folder;
  const std::string lib = folder.Path() + "LIB\xC8";
  CreateFolder(lib);
  const std::string path = lib + "\\CAFF\xC8.TXT";
  Lines lines;
  lines.Add("caff\xE8 \xE0 la \xA3");
  lines.SaveToFile(path);

  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::wstring>{FromAnsi("LIB\xC8")});
  EXPECT_EQ(NamesIn(lib + "\\"), std::vector<std::wstring>{FromAnsi("CAFF\xC8.TXT")});
  EXPECT_EQ(BytesOfWideName(FromAnsi(path)), "caff\xE8 \xE0 la \xA3\r\n");

  Lines loaded;
  loaded.LoadFromFile(path);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.Get(0), "caff\xE8 \xE0 la \xA3");
  EXPECT_THROW_MSG(
      loaded.LoadFromFile(lib + "\\CAFF\xC9.TXT"), FileError,
      "Cannot open file \"" + lib + "\\CAFF\xC9.TXT\". " + SystemErrorText(ERROR_FILE_NOT_FOUND));
}

// A new Velmora.ini is written beside the old one and moved over it. Moving
// over a file that another program has open without sharing its deletion
// fails: the settings stay as they were, and no temporary file is left.
TEST(SettingsFile, ReplacingItWhileAnotherProgramReadsItFailsCleanly) {
  testing::TempDir folder;
  const std::string path = folder.Path() + "Velmora.ini";
  folder.Write("Velmora.ini", "[PARAMS]\r\nSistema=OLDHOST\r\n");
  IniFile settings(path);
  {
    OtherProgramsHandle reader(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(reader.Opened()) << reader.Error();
    EXPECT_EQ(settings.ReadString("PARAMS", "Sistema", ""), "OLDHOST");
    settings.WriteString("PARAMS", "Sistema", "NEWHOST");
    EXPECT_THROW_MSG(settings.Save(), Error, "Unable to write to " + path);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Velmora.ini"});
  }
  EXPECT_EQ(folder.Read("Velmora.ini"), "[PARAMS]\r\nSistema=OLDHOST\r\n");
  settings.Save();
  EXPECT_EQ(folder.Read("Velmora.ini"), "[PARAMS]\r\nSistema=NEWHOST\r\n");
}

}  // namespace
}  // namespace velmora

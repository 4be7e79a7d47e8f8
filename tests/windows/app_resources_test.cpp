// The window's resources (app/win32/velmora.rc) linked into a test program:
// the manifest makes Windows load version 6 of the common controls, and the
// icon that the window and Explorer look for is there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::string LoadedModulePath(const char* name) {
  HMODULE module = LoadLibraryA(name);
  if (module == nullptr) return {};
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  FreeLibrary(module);
  return std::string(path, length);
}

TEST(AppResources, ManifestAsksForVersion6OfTheCommonControls) {
  HRSRC manifest = FindResourceA(nullptr, MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  const char* text = static_cast<const char*>(LockResource(LoadResource(nullptr, manifest)));
  const std::string xml(text, SizeofResource(nullptr, manifest));
  EXPECT_NE(xml.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);

  // Version 6 is a side-by-side assembly: only the manifest's activation
  // context leads LoadLibrary to it instead of the system folder's version 5.
  const std::string comctl32 = LoadedModulePath("comctl32.dll");
  EXPECT_NE(comctl32.find("common-controls_6595b64144ccf1df_6.0."), std::string::npos) << comctl32;
}

TEST(AppResources, IconIsTheOneQtLooksFor) {
  HICON icon = static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), "IDI_ICON1", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bitmap{};
  GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 32);
  EXPECT_EQ(bitmap.bmHeight, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

}  // namespace

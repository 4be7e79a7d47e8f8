// The INI layer on arbitrary file contents: a value written to a key reads
// back as written, and every other key the file held reads as it did before,
// in memory and from the file once it is saved and read again.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ini_file.h"
#include "text/error.h"
#include "text/text_rules.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// The file every input is written to, in a folder of its own that is
// removed when the fuzzer ends.
const std::string& FilePath() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmora-ini-fuzz-" + std::to_string(::getpid()));
  static const std::string path = [] {
    std::filesystem::create_directories(folder);
    std::atexit([] { std::filesystem::remove_all(folder); });
    return (folder / "Velmora.ini").string();
  }();
  return path;
}

// A name as a settings key or section can be: no line end, no '=' or
// brackets, no blanks or control characters around it.
std::string NameFrom(FuzzedDataProvider& input) {
  std::string name = input.ConsumeRandomLengthString(12);
  std::erase_if(name,
                [](char c) { return c == '\r' || c == '\n' || c == '=' || c == '[' || c == ']'; });
  name = std::string(velmora::Trim(name));
  return name.empty() ? "K" : name;
}

// Every (section, key) the text may hold, over-approximated: each section
// header with each name before an '='.
std::vector<std::pair<std::string, std::string>> Candidates(std::string_view text) {
  std::vector<std::string> sections = {""};
  std::vector<std::string> keys;
  std::size_t at = 0;
  while (at < text.size() && keys.size() < 32) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = velmora::Trim(text.substr(at, end - at));
    if (!line.empty() && line.front() == '[' && line.find(']') != std::string_view::npos) {
      sections.emplace_back(velmora::Trim(line.substr(1, line.find(']') - 1)));
    } else if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
      keys.emplace_back(velmora::Trim(line.substr(0, equals)));
    }
    at = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& section : sections) {
    for (const std::string& key : keys) pairs.emplace_back(section, key);
  }
  return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = NameFrom(input);
  const std::string key = NameFrom(input);
  std::string value = input.ConsumeRandomLengthString(80);
  std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
  value = std::string(velmora::Trim(value));
  const std::string text = input.ConsumeRemainingBytesAsString();
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out << text;
  }

  velmora::IniFile ini(FilePath());
  const auto pairs = Candidates(text);
  std::vector<std::string> before;
  for (const auto& [s, k] : pairs) before.push_back(ini.ReadString(s, k, "\x01none"));

  ini.WriteString(section, key, value);
  ini.Save();
  const velmora::IniFile saved(FilePath());
  const velmora::IniFile* const reads[] = {&ini, &saved};
  for (const velmora::IniFile* read : reads) {
    Require(read->ReadString(section, key, "\x01none") == value);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto& [s, k] = pairs[i];
      if (velmora::SameTextIgnoringCase(s, section) && velmora::SameTextIgnoringCase(k, key))
        continue;
      Require(read->ReadString(s, k, "\x01none") == before[i]);
    }
  }
  return 0;
}

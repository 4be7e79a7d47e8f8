// A member downloaded into a local text file as its bytes arrive, with the
// line rule of Lines, replacing the older file only once the host has
// confirmed the transfer complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/as400_connection.h"
#include "operations/progress.h"

namespace velmora {

// Downloads LIB/FILE.MEMBER into path. The folders (each made one level, in
// order) and the temporary file beside path are made only once the host
// sends the member's first bytes or confirms an empty member, so a refused
// download writes nothing. Any failure, and any exception from progress,
// removes the temporary file and leaves an older file at path byte for
// byte.
struct DownloadedMember {
  std::uint64_t lines = 0;              // lines written
  std::uint64_t substituted_lines = 0;  // lines holding the host's substitution character
};
DownloadedMember DownloadMember(TAS400Connection& connection, std::string_view lib,
                                std::string_view file, std::string_view member,
                                const std::vector<std::string>& folders, const std::string& path,
                                TransferProgress& progress);

}  // namespace velmora

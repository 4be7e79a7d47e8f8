// A member downloaded into a local text file as its bytes arrive, with the
// line rule of Lines, replacing the older file only once the host has
// confirmed the transfer complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/as400_connection.h"
#include "operations/progress.h"
#include "text/sha256.h"

namespace velmora {

// Whether the member as fetched, its digest and size those of the local file
// it would become, may replace the file at path.
using ReplaceCheck = std::function<bool(const FileDigest& fetched)>;

// Hears that the file at path was replaced by the member, whose digest and
// size it now has, before anything else is done for the member.
using SourceWritten = std::function<void(const FileDigest& written)>;

// Downloads LIB/FILE.MEMBER into path. The folders (each made one level, in
// order) and the temporary file beside path are made only once the host
// sends the member's first bytes or confirms an empty member, so a refused
// download writes nothing. Once the member is whole, replace (when given)
// decides whether it replaces path; refused, the temporary file goes and
// path stays as it was; replaced, written (when given) hears of it. Any
// failure, and any exception from progress, removes the temporary file and
// leaves an older file at path byte for byte.
struct DownloadedMember {
  std::uint64_t lines = 0;              // lines written
  std::uint64_t substituted_lines = 0;  // lines holding the host's substitution character
  FileDigest digest;                    // of the local file as written
  bool written = false;                 // path replaced (false when replace refused)
};
DownloadedMember DownloadMember(TAS400Connection& connection, std::string_view lib,
                                std::string_view file, std::string_view member,
                                const std::vector<std::string>& folders, const std::string& path,
                                TransferProgress& progress, const ReplaceCheck& replace = {},
                                const SourceWritten& written = {});

}  // namespace velmora

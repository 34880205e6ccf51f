#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "container/memory_stream.h"

namespace qm::container {

// The whole file in a memory stream positioned at 0. Raises EFOpenError when
// the file cannot be opened and EReadError when it cannot be read.
TMemoryStream ReadWholeFile(const std::filesystem::path& fileName);

// The file a path names: the target of a symbolic link, or the path itself.
std::filesystem::path FollowLinks(const std::filesystem::path& fileName);

// Replaces the file's contents in one step: the bytes go to a new file in the
// same folder, reach the disk, and only then take the target's name. A failed
// or interrupted write leaves an existing file as it was. A symbolic link is
// followed, so the file it names is replaced. Only a regular file is
// replaced: a device, a pipe, a folder (or a link to one) is refused rather
// than swapped for a file. Raises EFCreateError or EWriteError.
void ReplaceFileContents(const std::filesystem::path& fileName,
                         std::span<const std::uint8_t> contents);

}  // namespace qm::container

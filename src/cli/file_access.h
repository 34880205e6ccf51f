#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "container/corrupt_file.h"
#include "document/document_contents.h"
#include "document/document_error.h"

namespace qm::cli {

// "-" names the standard input or output where a file is read or written.
inline constexpr std::string_view kStandardStream = "-";

// Input files are read whole; one larger than this is refused before it is
// read rather than exhausting memory.
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

// The file's bytes; fails with a message naming the file.
std::string ReadWholeFile(const std::filesystem::path& path);
// The same for a stream such as the standard input, named `name`.
std::string ReadWholeStream(std::istream& in, const std::string& name);
// The file's bytes, or the standard input's for "-".
std::string ReadInput(const std::filesystem::path& path, CommandContext& context);

// Refuses, before any work is done, to write where the result would
// destroy a file: an existing file unless `force`, the command's input
// itself (also through a link), and anything but a regular file.
void CheckOutputFile(const std::filesystem::path& output, const std::filesystem::path& input,
                     bool force);

// Writes `bytes` to the file, replacing it in one step, or to context.out
// when no file or "-" is named.
void WriteOutput(const std::optional<std::string>& output, std::string_view bytes,
                 CommandContext& context);
inline void WriteOutput(const std::optional<std::string>& output,
                        std::span<const std::uint8_t> bytes, CommandContext& context) {
    WriteOutput(output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                context);
}

// The key for opening a document: asked for (through the context) only when
// the file's flags say that it is enciphered.
std::optional<std::string> DocumentKey(const std::filesystem::path& path, CommandContext& context);

// Runs `read` with the key of the document at `path`. The message of
// anything it throws then starts with the file's name, which the lower
// layers do not know; an enciphered file that reads as corrupt most likely
// met the wrong password, and the message says so.
template <typename Read>
auto ReadingDocument(const std::filesystem::path& path, CommandContext& context, Read read)
    -> decltype(read(std::optional<std::string>())) {
    const std::optional<std::string> key = DocumentKey(path, context);
    const auto named = [&path, &key](const std::exception& error, bool reads_as_damaged) {
        return std::runtime_error(path.string() + ": " + error.what() +
                                  (key && reads_as_damaged ? " Is the password right?" : ""));
    };
    try {
        return read(key);
    } catch (const NothingDone&) {
        throw;
    } catch (const container::ECorruptFile& error) {
        throw named(error, true);
    } catch (const document::EDocumentDamaged& error) {
        throw named(error, true);
    } catch (const std::exception& error) {
        throw named(error, false);
    }
}

// The contents of a sound document, asking for its password if it has one.
document::DocumentContents ReadDocument(const std::filesystem::path& path, CommandContext& context);

}  // namespace qm::cli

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
#include "cli/input_document.h"
#include "container/corrupt_file.h"
#include "document/document_contents.h"
#include "document/document_error.h"

namespace qm::cli {

// "-" names the standard input or output where a file is read or written.
inline constexpr std::string_view kStandardStream = "-";

// A file's name for messages; "-" is "the standard input".
std::string InputName(const std::filesystem::path& path);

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

// What every command adds to a message about an enciphered document that
// reads as damaged: most likely the password was wrong.
inline constexpr std::string_view kPasswordHint = " Is the password right?";
// And what it adds about a damaged one.
inline constexpr std::string_view kRecoverHint = " ('qmr recover' saves what it still holds.)";

// Runs `read` on the document the user named `name` (see TInputDocument),
// with its key when its flags ask for one (asked for through the context).
// `read` takes the path to open and the key. The message of anything it
// throws then starts with the document's name, which the lower layers do
// not know, and says when an enciphered file reads as damaged.
template <typename Read>
auto ReadingDocument(const std::filesystem::path& name, CommandContext& context, Read read)
    -> decltype(read(std::filesystem::path(), std::optional<std::string>())) {
    const TInputDocument input(name, context);
    input.RequireDocumentFlags();
    const std::optional<std::string> key =
        input.Enciphered() ? std::optional<std::string>(context.ask_password()) : std::nullopt;
    const auto named = [&input, &key](const std::exception& error, bool reads_as_damaged) {
        const std::string_view hint = !reads_as_damaged ? std::string_view()
                                      : key             ? kPasswordHint
                                                        : kRecoverHint;
        return std::runtime_error(input.Name() + ": " + error.what() + std::string(hint));
    };
    try {
        return read(input.Path(), key);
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

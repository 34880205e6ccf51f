/*
 * Reads input and writes output for the commands, with "-" standing for the standard streams.
 * Input is held in memory as a whole, up to a fixed limit. WriteOutput replaces an existing file
 * without asking, so a command that must not overwrite calls CheckOutputFile first.
 */
#include "cli/file_access.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>
#include <stdexcept>
#include <system_error>

#include "container/collection_format.h"
#include "container/file_io.h"
#include "container/memory_stream.h"
#include "document/document_file.h"

namespace qm::cli {
namespace {

// Reads errno, so it has to be called directly after the failure, before another call can change
// it.
std::runtime_error FileError(const char* what, const std::filesystem::path& path) {
    return std::runtime_error(std::string("cannot ") + what + " " + path.string() + ": " +
                              std::strerror(errno));
}

}  // namespace

std::string ReadWholeStream(std::istream& in, const std::string& name) {
    std::string bytes;
    std::array<char, 65536> chunk;
    // The last read usually fails at the end of the data yet still delivers bytes, which gcount
    // reveals. For 70000 bytes the reads give 65536, then 4464, then 0, which ends the loop.
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so an endless stream is stopped within one chunk of the limit.
        if (bytes.size() > kMaxInputBytes) {
            throw std::runtime_error(name + " is larger than " +
                                     std::to_string(kMaxInputBytes >> 20) + " MiB");
        }
    }
    // Reaching the end also sets the fail state, so only bad() singles out a real read error.
    if (in.bad()) {
        throw std::runtime_error("cannot read " + name);
    }
    return bytes;
}

std::string InputName(const std::filesystem::path& path) {
    return path == kStandardStream ? std::string("the standard input") : path.string();
}

std::string ReadInput(const std::filesystem::path& path, CommandContext& context) {
    return path == kStandardStream ? ReadWholeStream(context.in, "the standard input")
                                   : ReadWholeFile(path);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw FileError("open", path);
    }
    return ReadWholeStream(file, path.string());
}

void CheckOutputFile(const std::filesystem::path& output, const std::filesystem::path& input,
                     bool force) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(output, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return;
    }
    // Stands before the --force test so that --force cannot override it. The files are compared,
    // not the spellings, so a link to the input is recognised too.
    if (input != kStandardStream && std::filesystem::equivalent(input, output, error)) {
        throw UsageError(output.string() + " is the input itself, which writing would destroy");
    }
    // A target whose status could not be found out also ends here.
    if (status.type() != std::filesystem::file_type::regular) {
        throw std::runtime_error(output.string() +
                                 " is not a regular file; name a file, or '-' for the standard "
                                 "output");
    }
    if (!force) {
        throw std::runtime_error(output.string() + " exists; give --force to replace it");
    }
}

void WriteOutput(const std::optional<std::string>& output, std::string_view bytes,
                 CommandContext& context) {
    if (!output || *output == kStandardStream) {
        context.out << bytes;
        // Flushing before the test brings out errors, such as a full disk, that buffering would
        // otherwise hide until exit.
        context.out.flush();
        if (!context.out) {
            throw std::runtime_error("cannot write to the standard output");
        }
        return;
    }
    container::ReplaceFileContents(
        *output, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

document::DocumentContents ReadDocument(const std::filesystem::path& path,
                                        CommandContext& context) {
    return ReadingDocument(
        path, context,
        [](const std::filesystem::path& file, const std::optional<std::string>& key) {
            return document::ReadDocumentContents(file, key);
        });
}

}  // namespace qm::cli

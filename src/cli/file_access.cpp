#include "cli/file_access.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "container/collection_format.h"
#include "container/memory_stream.h"
#include "document/document_file.h"

namespace qm::cli {
namespace {

std::runtime_error FileError(const char* what, const std::filesystem::path& path) {
    return std::runtime_error(std::string("cannot ") + what + " " + path.string() + ": " +
                              std::strerror(errno));
}

}  // namespace

std::string ReadWholeStream(std::istream& in, const std::string& name) {
    std::string bytes;
    std::array<char, 65536> chunk;
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxInputBytes) {
            throw std::runtime_error(name + " is larger than " +
                                     std::to_string(kMaxInputBytes >> 20) + " MiB");
        }
    }
    if (in.bad()) {
        throw std::runtime_error("cannot read " + name);
    }
    return bytes;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw FileError("open", path);
    }
    return ReadWholeStream(file, path.string());
}

void WriteOutput(const std::optional<std::filesystem::path>& path, std::string_view bytes,
                 CommandContext& context) {
    if (!path) {
        context.out << bytes;
        context.out.flush();
        if (!context.out) {
            throw std::runtime_error("cannot write the output");
        }
        return;
    }
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw FileError("create", *path);
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        const std::runtime_error error = FileError("write", *path);
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
        throw error;
    }
}

std::optional<std::string> DocumentKey(const std::filesystem::path& path, CommandContext& context) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw FileError("open", path);
    }
    std::array<std::uint8_t, 2> flag_bytes{};
    if (!file.read(reinterpret_cast<char*>(flag_bytes.data()), flag_bytes.size())) {
        // Too short to be a document; opening it reports why.
        return std::nullopt;
    }
    container::TMemoryStream flags(flag_bytes);
    if (!container::TContainerFlags::Decode(flags).Enciphered) {
        return std::nullopt;
    }
    return context.ask_password();
}

document::DocumentContents ReadDocument(const std::filesystem::path& path,
                                        CommandContext& context) {
    return ReadingDocument(path, context, [&path](const std::optional<std::string>& key) {
        return document::ReadDocumentContents(path, key);
    });
}

}  // namespace qm::cli

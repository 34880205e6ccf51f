/*
 * Makes a document readable by path and keeps its first two bytes. The constructor either peeks at
 * a regular file or passes the bytes of a stream or device to Hold, which puts them in a memory
 * file and points path_ at it. The flag checks then work from the kept bytes alone. The memory
 * file is closed with the object, so Path() must not be opened after that.
 */
#include "cli/input_document.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "cli/file_access.h"
#include "container/collection_format.h"

namespace qm::cli {
namespace {

constexpr std::size_t kFlagBytes = 2;

bool IsFlag(unsigned char byte, unsigned char yes) {
    return byte == yes || byte == container::TContainerFlags::kNeither;
}

}  // namespace

TInputDocument::TInputDocument(const std::filesystem::path& name, CommandContext& context)
    : path_(name), name_(InputName(name)) {
    if (name == kStandardStream) {
        Hold(ReadWholeStream(context.in, name_));
    } else {
        std::error_code error;
        // Through the error_code overload a path that cannot be examined does not throw here; it
        // reaches the default case.
        switch (std::filesystem::status(name, error).type()) {
            case std::filesystem::file_type::directory:
                throw std::runtime_error(name_ + " is a directory, not a document");
            case std::filesystem::file_type::regular: {
                std::ifstream file(name, std::ios::binary);
                flags_.resize(kFlagBytes);
                file.read(flags_.data(), kFlagBytes);
                flags_.resize(static_cast<std::size_t>(file.gcount()));
                // A file of one byte sets eof as well as the failure bit, so only a failure
                // without eof is a read error.
                if (!file && !file.eof()) {
                    throw std::runtime_error("cannot read " + name_ + ": " + std::strerror(errno));
                }
                break;
            }
            case std::filesystem::file_type::not_found:
                throw std::runtime_error("cannot open " + name_ + ": no such file");
            default:
                Hold(ReadWholeFile(name));
        }
    }
    if (flags_.empty()) {
        throw std::runtime_error(name_ + " is empty, not a document");
    }
}

void TInputDocument::Hold(const std::string& bytes) {
    // Set before the early return, so that empty input leaves flags_ empty and the constructor
    // refuses it.
    flags_ = bytes.substr(0, kFlagBytes);
    if (bytes.empty()) {
        return;
    }
    memory_file_ = ::memfd_create("qmr-document", MFD_CLOEXEC);
    if (memory_file_ < 0 ||
        ::write(memory_file_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot hold " + name_ + " in memory: " + std::strerror(errno));
    }
    // Opening this name gives a new file position at 0, although the write left this descriptor's
    // own at the end.
    path_ = "/proc/self/fd/" + std::to_string(memory_file_);
}

TInputDocument::~TInputDocument() {
    if (memory_file_ >= 0) {
        ::close(memory_file_);
    }
}

bool TInputDocument::Enciphered() const {
    return flags_.size() == kFlagBytes &&
           static_cast<unsigned char>(flags_[1]) == container::TContainerFlags::kEnciphered;
}

void TInputDocument::RequireDocumentFlags() const {
    if (flags_.size() < kFlagBytes ||
        !IsFlag(static_cast<unsigned char>(flags_[0]), container::TContainerFlags::kCompressed) ||
        !IsFlag(static_cast<unsigned char>(flags_[1]), container::TContainerFlags::kEnciphered)) {
        throw std::runtime_error(name_ + " is not a Quillmere document");
    }
}

}  // namespace qm::cli

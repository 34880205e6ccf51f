#include "cli/document_change.h"

#include <optional>
#include <stdexcept>

#include "cli/file_access.h"
#include "container/file_io.h"
#include "container/memory_stream.h"
#include "document/document_file.h"
#include "document/standalone_document.h"
#include "filesafety/document_lock.h"

namespace qm::cli {

void ChangeDocument(const std::filesystem::path& path, CommandContext& context,
                    const std::function<void(document::TDocumentCore& core)>& change) {
    // A folder or a missing file is refused below, saying so; a pipe or a
    // device could be read but not replaced.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (path == kStandardStream || (type != std::filesystem::file_type::regular &&
                                    type != std::filesystem::file_type::directory &&
                                    type != std::filesystem::file_type::not_found)) {
        throw std::runtime_error("only a document file can be changed, and " + InputName(path) +
                                 " is none");
    }
    // Held from the first byte read to the last written, so that two
    // commands, or a command and the desktop program's save, never
    // interleave; a missing file has nothing to protect and is refused below.
    std::optional<filesafety::TDocumentLock> lock;
    if (type == std::filesystem::file_type::regular)
        lock.emplace(path, "qmr");
    ReadingDocument(
        path, context,
        [&](const std::filesystem::path& file, const std::optional<std::string>& key) {
            document::TStandaloneDocument document;
            document::TDocumentCore& core = document.Core();
            document::OpenDocument(core, file, key);
            change(core);
            container::TMemoryStream saved;
            core.SaveToStream(saved);
            saved.SetPosition(0);
            if (const std::vector<std::string> problems = document::CheckDocumentBytes(saved, key);
                !problems.empty()) {
                throw std::logic_error("the change would leave the document damaged (" +
                                       problems.front() + "); the file was not changed");
            }
            container::ReplaceFileContents(path, saved.Bytes());
            return true;
        });
}

}  // namespace qm::cli

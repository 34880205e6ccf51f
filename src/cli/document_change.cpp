#include "cli/document_change.h"

#include <stdexcept>

#include "cli/file_access.h"
#include "container/file_io.h"
#include "container/memory_stream.h"
#include "document/document_file.h"
#include "document/standalone_document.h"

namespace qm::cli {

void ChangeDocument(const std::filesystem::path& path, CommandContext& context,
                    const std::function<void(document::TDocumentCore& core)>& change) {
    ReadingDocument(path, context, [&](const std::optional<std::string>& key) {
        document::TStandaloneDocument document;
        document::TDocumentCore& core = document.Core();
        document::OpenDocument(core, path, key);
        change(core);
        container::TMemoryStream file;
        core.SaveToStream(file);
        file.SetPosition(0);
        if (const std::vector<std::string> problems = document::CheckDocumentBytes(file, key);
            !problems.empty()) {
            throw std::logic_error("the change would leave the document damaged (" +
                                   problems.front() + "); the file was not changed");
        }
        container::ReplaceFileContents(path, file.Bytes());
        return true;
    });
}

}  // namespace qm::cli

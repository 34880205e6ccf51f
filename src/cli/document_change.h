#pragma once

#include <filesystem>
#include <functional>

#include "cli/command.h"
#include "document/document_core.h"

namespace qm::cli {

// The one way a command changes a document. The file is opened in a
// document core as the desktop program opens it (asking for the password
// of an enciphered one), `change` runs the program's commands on it, the
// result is saved as the program saves it, checked completely, and only
// then replaces the file in one step, enciphered with the same password if
// it was. Whatever `change` throws, and a document that is damaged or
// would come out damaged, leaves the file as it was. The document's lock is
// held throughout; a holder that keeps it past a few seconds raises
// filesafety::EDocumentLocked naming it.
void ChangeDocument(const std::filesystem::path& path, CommandContext& context,
                    const std::function<void(document::TDocumentCore& core)>& change);

}  // namespace qm::cli

#pragma once

#include <filesystem>
#include <string>

#include "cli/command.h"

namespace qm::cli {

// A document a command reads, as the user named it: a file, or "-" for the
// standard input. What cannot be read twice (the standard input, a pipe, a
// device) is first read whole into an anonymous in-memory file, so that
// the document layers open it by name like any other. A folder or an empty
// file is refused at once, saying what it is.
class TInputDocument {
public:
    TInputDocument(const std::filesystem::path& name, CommandContext& context);
    ~TInputDocument();
    TInputDocument(const TInputDocument&) = delete;
    TInputDocument& operator=(const TInputDocument&) = delete;

    // What to open.
    const std::filesystem::path& Path() const { return path_; }
    // For messages: the name as given, or "the standard input".
    const std::string& Name() const { return name_; }
    // Whether the flag bytes ask for a password.
    bool Enciphered() const;
    // Refuses, saying so, bytes whose flags no document has; a document
    // damaged elsewhere passes, for the layers below to judge.
    void RequireDocumentFlags() const;

private:
    void Hold(const std::string& bytes);

    std::filesystem::path path_;
    std::string name_;
    std::string flags_;
    int memory_file_ = -1;
};

}  // namespace qm::cli

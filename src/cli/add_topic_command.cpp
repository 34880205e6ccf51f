/*
 * Adds a topic under a name that no other topic has. The typed name is first converted to the form
 * the category field stores, and that form serves both the duplicate check and the insertion. Both
 * happen in one ChangeDocument call, so they see the same locked document.
 */
#include "cli/command.h"
#include "cli/document_change.h"
#include "cli/record_selection.h"
#include "exchange/field_value.h"

namespace qm::cli {
namespace {

int RunAddTopic(const ParsedArguments& arguments, CommandContext& context) {
    const std::string& name = arguments.Positional(1);
    std::string category;
    try {
        category = exchange::FieldValue(name, document::TopicsSchema(), document::kFieldCategory);
    } catch (const exchange::FieldValueError& error) {
        throw std::runtime_error("topic name: " + std::string(error.what()));
    }
    // Tests the converted name, before the document is opened.
    if (category.empty()) {
        throw UsageError("the topic name is empty");
    }
    ChangeDocument(arguments.Positional(0), context, [&](document::TDocumentCore& core) {
        // The program allows two topics of one name, but they then share
        // their articles in every view; a tool should not make that.
        if (TopicsNamed(core, category) > 0) {
            // Throwing leaves the callback before the core is saved, so the file keeps its bytes.
            throw std::runtime_error("there is already a topic named '" + name + "'");
        }
        core.AddTopic(category);
    });
    context.err << "added the topic '" << name << "'\n";
    return kExitOk;
}

}  // namespace

Command AddTopicCommand() {
    return Command{"add-topic",
                   "add a topic",
                   "Adds a topic named NAME, as the desktop program's \"Add Topic\" does. A name\n"
                   "that a topic has already is refused.",
                   {"FILE", "NAME"},
                   {},
                   &RunAddTopic};
}

}  // namespace qm::cli

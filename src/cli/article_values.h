#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "table/engine_table.h"

namespace qm::cli {

// The options that give an article's values: --title, --source, --url and
// one of --text-file, --rtf-file and --markdown-file for the body.
std::vector<OptionDefinition> ArticleValueOptions();

// What those options ask for, already in the form the tables store: text in
// Windows-1252 within each field's size, the body as rich text. Values the
// tables cannot hold are refused with a message naming the option.
struct ArticleValues {
    std::optional<std::string> Title;
    std::optional<std::string> Source;
    std::optional<std::string> SourceURL;
    std::optional<std::string> Body;

    bool Empty() const { return !Title && !Source && !SourceURL && !Body; }
};

// A body file named "-" is read from context.in.
ArticleValues ArticleValuesFrom(const ParsedArguments& arguments, CommandContext& context);

// Sets the values that were given on the article being inserted or edited.
void ApplyArticleValues(const ArticleValues& values, table::TEngineTable& articles);

}  // namespace qm::cli

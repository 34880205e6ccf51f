#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/all_articles.h"
#include "document/document_core.h"

namespace qm::cli {

// Records are chosen as a user chooses them in the program's tree: a topic
// node, then an article node under it. Moving between records changes
// nothing in the tables' files.

// The stored form of a topic name given on the command line; a name with a
// character the code page lacks cannot be stored, so it names no topic.
std::string TopicArgument(const std::string& utf8);

// How many topics carry the name, exactly.
int TopicsNamed(document::TDocumentCore& core, std::string_view category);

// NotFound when no topic carries the name.
void RequireTopic(document::TDocumentCore& core, std::string_view category);

// Makes the first topic (in the topics' order) whose name is `category`,
// exactly, the current topic; NotFound when there is none.
void SelectTopic(document::TDocumentCore& core, std::string_view category);

// The command-line form of a record id: a positive whole number.
std::int32_t ParseRecordId(std::string_view text);

// Makes the article with the ID the current article, its topic first;
// NotFound when there is none. An article that no topic names cannot be
// reached through the tree; it is reached with the master-detail link
// lifted for as long as the returned object lives (otherwise it is null).
std::unique_ptr<document::TAllArticles> SelectArticle(document::TDocumentCore& core,
                                                      std::int32_t id);

}  // namespace qm::cli

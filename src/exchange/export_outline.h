#pragma once

#include <vector>

#include "document/document_contents.h"

namespace qm::exchange {

struct TopicArticles {
    const document::TopicValues* Topic = nullptr;
    std::vector<const document::ArticleValues*> Articles;
};

// The document for a rendering that shows each record once: each topic
// with the articles whose Category equals its own byte for byte, in the
// contents' order. Of topics that share a name (the tree shows their
// articles under each) the first has the articles, the others none.
// Articles no topic names are kept apart, so that a rendering can still
// show them.
struct ContentsOutline {
    std::vector<TopicArticles> Topics;
    std::vector<const document::ArticleValues*> WithoutTopic;
};

// The outline points into `contents`, which must outlive it.
ContentsOutline OutlineContents(const document::DocumentContents& contents);

}  // namespace qm::exchange

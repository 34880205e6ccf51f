/*
 * Sets up the pair of linked in-memory tables for the tests and offers short ways to fill and read
 * them. The constructor configures each table, defines its fields and indexes, builds it and then
 * opens it. After that the current topic governs the articles: AddArticle stores under it, and
 * Titles lists what it lets through.
 */
#include "table/document_tables.h"

#include "table/field.h"

namespace qm::table::testing {

DocumentTables::DocumentTables() {
    for (TEngineTable* table : {&articles, &topics}) {
        table->SetSessionName(kSessionName);
        table->SetInMemory(true);
        table->SetExclusive(true);
        table->SetIndexName("index");
    }
    articles.SetTableName("data.dat");
    articles.SetMasterSource(&dataIndex);
    // The link works together with the index named "index", whose first field is Category.
    articles.SetMasterFields("Category");
    topics.SetTableName("cat.dat");

    articles.FieldDefs().Clear();
    articles.FieldDefs().Add("ID", ftAutoInc, 0, true);
    articles.FieldDefs().Add("Category", ftString, 50, true);
    articles.FieldDefs().Add("Item", ftBlob);
    articles.FieldDefs().Add("Source", ftString, 100);
    articles.FieldDefs().Add("SourceURL", ftString, 250);
    articles.FieldDefs().Add("Title", ftString, 250);
    articles.IndexDefs().Clear();
    // The primary index has an empty name, so SetIndexName("") selects it.
    articles.IndexDefs().Add("", "ID", ixPrimary | ixUnique);
    articles.IndexDefs().Add("index", "Category;Source;Title");
    articles.BuildTable();
    articles.Open();

    topics.FieldDefs().Clear();
    topics.FieldDefs().Add("ID", ftAutoInc, 0, true);
    topics.FieldDefs().Add("Category", ftString, 50, true);
    topics.FieldDefs().Add("Language", ftString, 50);
    topics.IndexDefs().Clear();
    topics.IndexDefs().Add("", "ID", ixPrimary | ixUnique);
    topics.IndexDefs().Add("index", "Category;Language");
    topics.BuildTable();
    topics.Open();
}

void DocumentTables::AddTopic(const std::string& category) {
    topics.Append();
    topics.FieldByName("Category").SetAsString(category);
    topics.Post();
}

void DocumentTables::AddArticle(const std::string& source, const std::string& title,
                                const std::string& body) {
    articles.Append();
    articles.FieldByName("Source").SetAsString(source);
    articles.FieldByName("Title").SetAsString(title);
    // Without a body the Item field is never touched and stays null.
    if (!body.empty()) {
        auto& item = static_cast<TBlobField&>(articles.FieldByName("Item"));
        // The stream is a temporary that ends with this statement. A blob field takes over what
        // was written when its stream ends, so that has to happen before Post.
        item.CreateStream(TBlobStreamMode::bmWrite)->Write(body.data(), std::int32_t(body.size()));
    }
    articles.Post();
}

std::vector<std::string> DocumentTables::Titles() {
    std::vector<std::string> titles;
    for (articles.First(); !articles.Eof(); articles.Next()) {
        titles.push_back(Title());
    }
    return titles;
}

std::string DocumentTables::Body() {
    auto stream = static_cast<TBlobField&>(articles.FieldByName("Item"))
                      .CreateStream(TBlobStreamMode::bmRead);
    std::string body(static_cast<std::size_t>(stream->Size()), '\0');
    // Trims the buffer to the number of bytes really read.
    body.resize(std::size_t(stream->Read(body.data(), std::int32_t(body.size()))));
    return body;
}

void DocumentTables::GoToTopic(const std::string& category) {
    // Walks the table itself rather than searching by key; the articles follow to the topic it
    // stops on.
    for (topics.First(); !topics.Eof(); topics.Next()) {
        if (Category() == category) {
            return;
        }
    }
    // Records a failure without ending the test, which goes on with the topics table at its end.
    ADD_FAILURE() << "no topic " << category;
}

}  // namespace qm::table::testing

/*
 * Sets up the articles and topics tables as detail and master and carries out the commands on
 * topics and articles. The commands act on the tables' current records, and the inserts, edits,
 * posts and deletes they make fire the handlers set in ConnectEvents. Those handlers set the
 * modified flag, switch the window's controls and report changes through ContentsChanged, which
 * holds the reports back while a batch is open.
 */
#include "document/document_core.h"

#include <utility>

#include "document/document_schema.h"
#include "document/record_text.h"
#include "document/text_case.h"
#include "table/field.h"

namespace qm::document {

TDocumentCore::TDocumentCore(std::string sessionName) {
    for (table::TEngineTable* table : {&TableMain, &TableIndex}) {
        table->SetSessionName(sessionName);
        table->SetInMemory(true);
        table->SetExclusive(true);
        table->SetIndexName(std::string(kOrderIndex));
    }
    TableMain.SetTableName(ArticlesSchema().TableName);
    // Makes the articles follow the topics: TableMain shows those whose Category matches the topic
    // TableIndex stands on.
    TableMain.SetMasterSource(&DataIndex);
    TableMain.SetMasterFields(std::string(kFieldCategory));
    TableIndex.SetTableName(TopicsSchema().TableName);
    ConnectEvents();
}

TDocumentCore::~TDocumentCore() = default;

void TDocumentCore::SetUpTable(table::TEngineTable& table, const TableSchema& schema) {
    // Cleared first, so that a repeated call does not define fields twice. The definitions must be
    // complete before BuildTable creates the table from them.
    table.FieldDefs().Clear();
    for (const SchemaField& field : schema.Fields)
        table.FieldDefs().Add(std::string(field.Name), field.Type, field.Size, field.Required);
    table.IndexDefs().Clear();
    for (const SchemaIndex& index : schema.Indexes)
        table.IndexDefs().Add(std::string(index.Name), std::string(index.Fields), index.Options);
    table.BuildTable();
    table.Open();
}

void TDocumentCore::SetUpDocumentTables() {
    SetUpTable(TableMain, ArticlesSchema());
    SetUpTable(TableIndex, TopicsSchema());
}

void TDocumentCore::ConnectEvents() {
    const auto markModified = [this](table::TDataSet&) { DocumentModified = true; };
    TableMain.BeforeInsert = [this](table::TDataSet&) {
        // Set before the insert takes place and not taken back by AfterCancel, so a new article
        // that is cancelled still leaves the document modified.
        DocumentModified = true;
        Call(ActivateCtrls);
    };
    TableMain.BeforeEdit = [this](table::TDataSet&) { Call(ActivateCtrls); };
    TableMain.AfterEdit = markModified;
    TableMain.OnNewRecord = [this](table::TDataSet& articles) {
        articles.FieldByName(kFieldCategory).SetAsString(CurrentCategory());
    };
    TableMain.BeforePost = [this](table::TDataSet& articles) {
        table::TField& category = articles.FieldByName(kFieldCategory);
        // An article left without a topic falls back to the current one; with an empty Category it
        // would not show under that topic.
        if (category.AsString().empty())
            category.SetAsString(CurrentCategory());
        Call(DeActivateCtrls);
    };
    TableMain.AfterPost = [this](table::TDataSet&) {
        Call(DeActivateCtrls);
        ContentsChanged();
    };
    TableMain.AfterCancel = [this](table::TDataSet&) { Call(DeActivateCtrls); };
    // Deleting an article is a change to save like any other.
    TableMain.AfterDelete = [this](table::TDataSet&) {
        DocumentModified = true;
        ContentsChanged();
    };
    TableIndex.AfterInsert = markModified;
    TableIndex.AfterEdit = markModified;
    TableIndex.AfterPost = [this](table::TDataSet&) {
        // This also moves the topics table to its first topic, so a newly posted topic does not
        // stay current.
        SubMenuPopulate();
        ContentsChanged();
    };
    TableIndex.AfterDelete = [this](table::TDataSet&) { ContentsChanged(); };
}

void TDocumentCore::ContentsChanged() {
    if (contentsBatch_ > 0) {
        // Deleting a topic with 5 articles comes through here 6 times; EndContentsBatch then tells
        // the views once.
        contentsChanged_ = true;
        return;
    }
    Call(OnContentsChanged);
}

std::string TDocumentCore::CurrentCategory() const {
    // An empty result stands for "no current topic", which is how AddArticle reads it.
    if (!TableIndex.Active() || TableIndex.IsEmpty())
        return {};
    return TableIndex.FieldByName(kFieldCategory).AsString();
}

void TDocumentCore::AddTopic(const std::string& name) {
    if (!name.empty() && TableIndex.Active()) {
        TableIndex.Insert();
        TableIndex.FieldByName(kFieldCategory).SetAsString(name);
        TableIndex.Post();
    }
    DocumentModified = true;
}

void TDocumentCore::DeleteTopic(bool confirmed) {
    if (confirmed && TableIndex.Active()) {
        // The controls and views hear of the cascade once, when it is over,
        // not once per article deleted from the detached table.
        ++contentsBatch_;
        TableMain.DisableControls();
        try {
            // The articles go first, while the topic is still current and can give its name.
            DeleteArticlesOf(CurrentCategory());
            TableIndex.Delete();
            // The move command lists only topics that still exist.
            SubMenuPopulate();
        } catch (...) {
            EndContentsBatch();
            throw;
        }
        EndContentsBatch();
    }
    DocumentModified = true;
}

void TDocumentCore::DeleteArticlesOf(const std::string& topic) {
    // Detached, the table runs through the articles of every topic, hence the comparison of each
    // Category. Both ways out of the function attach the master again.
    TableMain.SetMasterSource(nullptr);
    try {
        TableMain.First();
        // Delete leaves the table on the record that followed, so Next is called only when nothing
        // was deleted; otherwise that record would be skipped.
        while (!TableMain.Eof()) {
            if (TableMain.FieldByName(kFieldCategory).AsString() == topic)
                TableMain.Delete();
            else
                TableMain.Next();
        }
    } catch (...) {
        TableMain.SetMasterSource(&DataIndex);
        throw;
    }
    TableMain.SetMasterSource(&DataIndex);
}

void TDocumentCore::EndContentsBatch() {
    TableMain.EnableControls();
    --contentsBatch_;
    // The flag is cleared before the views are told. If an outer batch is still open,
    // ContentsChanged only sets it again for that batch to report.
    if (std::exchange(contentsChanged_, false))
        ContentsChanged();
}

bool TDocumentCore::AddArticle() {
    if (CurrentCategory().empty())
        return false;
    TableMain.Insert();
    return true;
}

void TDocumentCore::DeleteArticle() {
    TableMain.Delete();
}

void TDocumentCore::SearchTitles(const std::string& term) {
    if (term.empty() || !TableMain.Active())
        return;
    const std::string wanted = LowerAscii(term);
    for (TableMain.First(); !TableMain.Eof(); TableMain.Next()) {
        if (LowerAscii(TableMain.FieldByName(kFieldTitle).AsString()).find(wanted) !=
            std::string::npos)
            return;
    }
}

bool TDocumentCore::MoveArticle(const std::string& category) {
    if (TableMain.IsEmpty())
        return false;
    // Edit and Post fire the table's events, so the modified flag is set even if the article
    // already has this topic.
    TableMain.Edit();
    TableMain.FieldByName(kFieldCategory).SetAsString(category);
    TableMain.Post();
    return true;
}

void TDocumentCore::SubMenuPopulate() {
    StrHolder1.Clear();
    // The names are read through a cursor of their own: moving the topics
    // table through every topic would make the articles follow each one.
    const std::unique_ptr<engine::TDataCursor> topics = TableIndex.Cursor().CloneCursor();
    const engine::FieldDescriptor& category = FieldNamed(*topics, kFieldCategory);
    std::vector<std::uint8_t> record(std::size_t(topics->RecordSize()));
    // Without a key range the cursor meets every topic, and from before the first record the first
    // ReadNext delivers topic one.
    topics->ClearKeyRange();
    topics->GoBeforeFirst();
    while (topics->ReadNext(record) == 0)
        StrHolder1.Add(TextOf(category, record));
    TableIndex.First();
}

}  // namespace qm::document

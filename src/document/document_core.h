#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "container/stream_collection.h"
#include "document/document_images.h"
#include "document/recent_files.h"
#include "document/topic_list.h"
#include "filesafety/file_fingerprint.h"
#include "table/data_source.h"
#include "table/engine_table.h"

namespace qm::document {

// What an open command came to.
enum class TOpenResult {
    Opened,
    // The dialog, or the question whether to save the open document, was
    // cancelled (or that save did not happen); nothing changed.
    Cancelled,
    // No file has that name; the name is kept, so a later save creates it.
    NoSuchFile,
    // The file is not a sound document; nothing changed.
    Refused,
};

// The answers to "Save changes?"; Cancel abandons the command that asked.
enum class TSaveChangesAnswer { Yes, No, Cancel };

// The answers when a save finds that another program changed the file
// since this document last read or wrote it.
enum class TChangedOnDiskAnswer { Overwrite, SaveAs, Cancel };

// What a file command hands to TDocumentCore::FileWorkRunner.
// Exporting is the desktop program's own, for the renderings it writes.
enum class TFileWork { Reading, Writing, Exporting };

// The user's side of the file commands: answers to the prompts and the
// file dialogs. An empty optional is a cancelled dialog.
struct TDocumentPrompts {
    std::function<TSaveChangesAnswer()> SaveChanges;
    std::function<std::optional<std::string>()> ChooseFileToSave;
    // Asked by every save onto the document's own file when the file
    // changed behind its back; unset, the save overwrites.
    std::function<TChangedOnDiskAnswer()> ChangedOnDisk;
};

class TDocumentTables;

// The document as the main window holds it, without any control: the two
// tables and their data sources, the stream collection, the file names,
// the modified flag, the recent files and the topic list, and the commands
// that change them. Prompts are answered by the caller, so that the desktop
// program and tests drive the same code.
class TDocumentCore {
public:
    // The tables live in the named engine session ("" for the default one).
    explicit TDocumentCore(std::string sessionName = {});
    ~TDocumentCore();
    TDocumentCore(const TDocumentCore&) = delete;
    TDocumentCore& operator=(const TDocumentCore&) = delete;

    // Defines, builds and opens the articles table, then the topics table.
    void SetUpDocumentTables();

    table::TEngineTable TableMain;
    table::TEngineTable TableIndex;
    table::TDataSource DataMain{&TableMain};
    table::TDataSource DataIndex{&TableIndex};
    container::TStreamCollection StreamCollection1;
    std::string CurrentFileName;
    std::string PendingFileName;
    bool DocumentModified = false;
    TRecentFiles HistoryList;
    TTopicList StrHolder1;

    // Told when a file turns out not to be a sound document, with the
    // reason; the desktop program shows "This file seems to be corrupt!".
    std::function<void(const std::string& reason)> OnCorrupt;

    // Saving keeps the file's previous version as "NAME.qmr~".
    bool KeepPreviousVersion = true;
    // When set, saving holds the document's lock under this program name
    // (filesafety::TDocumentLock), and fails with its errors.
    std::string LockingProgram;
    // The file as this document last read or wrote it, or found it missing;
    // compare it with the disk (filesafety::CompareWithDisk) to learn
    // whether someone else changed it since.
    filesafety::TFileFingerprint DiskState;

    // The window's part in the articles table's events: the article
    // controls become editable when an insert or edit starts, and read-only
    // again when it is posted (before the record is written) or cancelled.
    std::function<void()> ActivateCtrls;
    std::function<void()> DeActivateCtrls;
    // Runs the parts of Open and Save that read or write the file and the
    // tables' images. Meanwhile nothing else may touch the tables: the core
    // has ended their edits and silenced their controls, and the desktop
    // program runs the work on a worker thread while its window stays
    // responsive but takes no commands. It must return only once `work` has
    // ended, and pass on what `work` raised. Unset, the work runs right away.
    std::function<void(TFileWork kind, const std::string& path, const std::function<void()>& work)>
        FileWorkRunner;

    // Told once after every change to what the tables hold: a topic or an
    // article posted or deleted (a topic deleted with its articles counts
    // once), a document loaded or emptied. Views that list the contents
    // read them again.
    std::function<void()> OnContentsChanged;

    // Topics and articles. `name` is the new-topic box's value; an empty one
    // adds nothing. The modified flag is set in any case.
    void AddTopic(const std::string& name);
    // With `confirmed` false only the modified flag is set. Otherwise every
    // article whose Category equals the current topic's exactly goes, then
    // the topic.
    void DeleteTopic(bool confirmed);
    // Starts a new article of the current topic; false (nothing done) when
    // there is no current topic.
    bool AddArticle();
    void DeleteArticle();
    // Makes current the first article of the current topic whose title holds
    // `term`, ignoring the case of A to Z; with no match the last article
    // stays current. An empty term does nothing.
    void SearchTitles(const std::string& term);
    // Gives the current article the topic `category`; false (nothing done)
    // when there is no current article.
    bool MoveArticle(const std::string& category);
    // Refills the topic list from the topics table, leaving it on its first
    // topic.
    void SubMenuPopulate();

    // Open takes PendingFileName when set, else `chosen` (the dialog's
    // answer). The file is checked completely before anything changes;
    // errors reading an existing file are raised with the previous
    // CurrentFileName kept. A sound file replaces the open document only
    // after `prompts` (when it asks) had the changes saved or dropped.
    TOpenResult Open(const std::optional<std::string>& chosen,
                     const TDocumentPrompts& prompts = {});
    // False when no file name was given, or the user kept another
    // program's change to the file (ChangedOnDisk).
    bool Save(const TDocumentPrompts& prompts);
    // The bytes Save would write, appended to `file`; nothing else changes.
    void SaveToStream(container::TMemoryStream& file);
    bool SaveAs(const std::optional<std::string>& chosen, const TDocumentPrompts& prompts);
    // Empties the document, asking to save first when it is modified; false
    // when the question was cancelled or the save did not happen, and
    // nothing was emptied.
    bool New(const TDocumentPrompts& prompts);
    bool Close(const TDocumentPrompts& prompts);
    // Before the program ends: false when a wanted save did not happen.
    bool ReadyToQuit(const TDocumentPrompts& prompts);

private:
    void SetUpTable(table::TEngineTable& table, const struct TableSchema& schema);
    void ConnectEvents();
    bool SaveIfWanted(const TDocumentPrompts& prompts);
    // Writes the document to CurrentFileName.
    void WriteFile();
    void Call(const std::function<void()>& hook) const {
        if (hook)
            hook();
    }
    void ContentsChanged();
    void EndContentsBatch();
    // Deletes every article whose Category is `topic` exactly, with the
    // articles table detached from its master meanwhile.
    void DeleteArticlesOf(const std::string& topic);
    void EmptyTables();
    // Takes over the contents of tables read and checked apart; `checked`
    // is left with the former ones.
    void TakeTables(TDocumentTables& checked);
    // Both tables' images, as saving writes them.
    TDocumentImages WriteImages();
    TOpenResult Refuse(const std::string& reason);
    void RunFileWork(TFileWork kind, const std::string& path, const std::function<void()>& work);
    void EnableTableControls();
    // Posts or cancels what either table is editing, here, before work
    // elsewhere reads the tables.
    void EndTableEdits();
    std::string CurrentCategory() const;

    // While above 0, changes are collected and told once it drops to 0.
    int contentsBatch_ = 0;
    bool contentsChanged_ = false;
};

}  // namespace qm::document

// File > Export: the whole document as Markdown, HTML, plain text or JSON,
// rendered as the command-line tool renders it, and the current article as
// a PDF file through the print layout.
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QStandardPaths>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/document_manager.h"
#include "app/main_form.h"
#include "app/user_prompts.h"
#include "container/file_io.h"
#include "document/contents_transfer.h"
#include "document/document_core.h"
#include "document/record_navigation.h"
#include "exchange/export_html.h"
#include "exchange/export_markdown.h"
#include "exchange/export_text.h"
#include "exchange/json_exchange.h"

namespace qm::app {
namespace {

// Writes the document to a file in one of several text formats, or the current article to a PDF. A
// table holds the menu text, file filter, suffix and renderer of each format, and its index
// travels from the menu entry to ExportDocument. There the contents are read from the tables
// first, and rendering and writing then work on that copy inside the manager's file work. The PDF
// goes straight to PrintArticle instead.
struct TExportKind {
    const char* MenuText;
    const char* Filter;
    const char* Suffix;
    // `title` names the document, for renderings that show it.
    std::string (*Render)(const document::DocumentContents& contents, std::string_view title);
};

// The order here is the order in the menu and the meaning of the index given to ExportDocument. A
// new format needs only a new row. The lambdas drop the title for renderers that take only the
// contents.
const TExportKind kExportKinds[] = {
    {"Markdown...", "Markdown Files (*.md)", "md",
     [](const auto& contents, std::string_view) { return exchange::ExportMarkdown(contents); }},
    {"HTML...", "HTML Files (*.html)", "html", &exchange::ExportHtml},
    {"Plain Text...", "Text Files (*.txt)", "txt",
     [](const auto& contents, std::string_view) { return exchange::ExportText(contents); }},
    {"JSON...", "JSON Files (*.json)", "json",
     [](const auto& contents, std::string_view) { return exchange::ExportJson(contents); }},
};

QString ExportFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace

void TMainForm::BuildExportMenu(QMenu* file, QAction* before) {
    QMenu* menu = new QMenu(QStringLiteral("Export"), file);
    file->insertMenu(before, menu);
    // The index is captured by value, so each action keeps its own row, and the actions added here
    // follow the table's order.
    for (std::size_t kind = 0; kind < std::size(kExportKinds); ++kind)
        ExportActions.push_back(menu->addAction(QString::fromLatin1(kExportKinds[kind].MenuText),
                                                this, [this, kind] { ExportDocument(kind); }));
    menu->addSeparator();
    ArticleAsPdf1 =
        menu->addAction(QStringLiteral("Article as PDF..."), this, &TMainForm::ExportArticlePdf);
}

void TMainForm::ExportDocument(std::size_t kind) {
    Run([this, kind] {
        // The index is not checked; it must be a row of the table, as the menu's loop ensures.
        const TExportKind& format = kExportKinds[kind];
        const std::optional<QString> file = prompts_->ChooseFileToSave(
            QStringLiteral("Export..."), ExportFolder(), QString::fromLatin1(format.Filter),
            QString::fromLatin1(format.Suffix));
        if (!file)
            return;
        document::TDocumentCore& core = Core();
        // What is being typed goes along, as a save would take it.
        core.TableMain.CheckBrowseMode();
        core.TableIndex.CheckBrowseMode();
        // The place is noted before the contents are read and restored right after, so the user
        // stays on the same article.
        const document::TCurrentPlace place = document::CurrentPlace(core);
        const document::DocumentContents contents = document::ReadContents(core);
        document::GoToPlace(core, place);
        // Only the last suffix is cut: "notes.v2.qmr" gives "notes.v2". A document without a file
        // is titled "Articles".
        const std::string title = core.CurrentFileName.empty()
                                      ? std::string("Articles")
                                      : QFileInfo(QString::fromStdString(core.CurrentFileName))
                                            .completeBaseName()
                                            .toStdString();
        const std::string path = file->toStdString();
        // Rendering every body is the long part; the window keeps drawing.
        Manager().RunFileWork(document::TFileWork::Exporting, path, [&] {
            const std::string text = format.Render(contents, title);
            container::ReplaceFileContents(
                path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        });
    });
}

void TMainForm::ExportArticlePdf() {
    Run([this] {
        // Active is asked first, so IsEmpty is not called on a closed table.
        if (!Core().TableMain.Active() || Core().TableMain.IsEmpty()) {
            prompts_->Message(TMessageKind::Information,
                              QStringLiteral("There is no article to export."), QMessageBox::Ok);
            return;
        }
        const std::optional<QString> file =
            prompts_->ChooseFileToSave(QStringLiteral("Article as PDF..."), ExportFolder(),
                                       QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("pdf"));
        if (!file)
            return;
        QPrinter printer(QPrinter::HighResolution);
        // Format and file must be set before PrintArticle, which takes its page size from the
        // printer and starts painting at once.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*file);
        PrintArticle(printer);
    });
}

}  // namespace qm::app

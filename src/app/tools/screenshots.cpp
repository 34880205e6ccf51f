// Draws the program's windows with a sample document on the offscreen
// platform and writes them as PNG pictures into the folder given (docs/ by
// default), for the README.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/about_box.h"
#include "app/document_tree_model.h"
#include "app/document_tree_view.h"
#include "app/find_panel.h"
#include "app/main_form.h"
#include "app/move_dialog.h"
#include "app/outside_change_bar.h"
#include "document/command_history.h"
#include "document/document_core.h"
#include "document/document_file.h"
#include "richtext/writer.h"

namespace {

using qm::richtext::CharacterFormat;
using qm::richtext::Paragraph;
using qm::richtext::Run;

Run Text(std::string text, bool bold = false, bool italic = false) {
    Run run;
    run.text = std::move(text);
    run.format.bold = bold;
    run.format.italic = italic;
    run.format.size = 20;
    return run;
}

Paragraph Line(std::vector<Run> runs, qm::richtext::ListKind list = qm::richtext::ListKind::kNone) {
    Paragraph paragraph;
    paragraph.runs = std::move(runs);
    paragraph.format.list = list;
    // Only list paragraphs are indented; the others keep the format's default left indent.
    if (list != qm::richtext::ListKind::kNone) {
        paragraph.format.left_indent = 360;
    }
    return paragraph;
}

// Articles carry their text as RTF, so the blocks are wrapped in a document and run through the
// writer.
std::string Body(std::vector<qm::richtext::Block> blocks) {
    qm::richtext::Document document;
    document.blocks = std::move(blocks);
    return qm::richtext::WriteRtf(document);
}

// A table with a thin border round every cell, its first row bold.
qm::richtext::Table Grid(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<int>& boundaries) {
    qm::richtext::Border line;
    line.style = qm::richtext::BorderStyle::kSingle;
    line.width = 10;
    qm::richtext::Table table;
    for (const std::vector<std::string>& texts : rows) {
        // The reference stays valid while the row is filled, because the next row is added only
        // after its cells are done.
        qm::richtext::Row& row = table.rows.emplace_back();
        row.format.gap = 108;
        row.format.left = -108;
        // Stops at the shorter of the two lists, so a text without a boundary gets no cell.
        // Boundaries are right edges, not widths: with 2600 and 4200 the second cell is 1600 wide.
        for (std::size_t c = 0; c < texts.size() && c < boundaries.size(); ++c) {
            qm::richtext::Cell& cell = row.cells.emplace_back();
            cell.format.right_boundary = boundaries[c];
            cell.format.borders = {line, line, line, line};
            // The row was already added above, so the size is 1 just while the first row is being
            // filled, which makes that row alone bold.
            cell.blocks.emplace_back(Line({Text(texts[c], table.rows.size() == 1)}));
        }
    }
    return table;
}

// The order of topics and articles matters, since main picks them by position: topic 1 is Cooking,
// whose article 0 is the bread and article 1 the soup with the table. Adding or moving entries
// means checking those indexes.
qm::document::DocumentContents SampleDocument() {
    using qm::richtext::ListKind;
    qm::document::DocumentContents contents;
    contents.Topics = {{"Astronomy", ""}, {"Cooking", ""}, {"Travel", ""}};
    // In the bread text the literal is split after the degree sign, because a hex escape takes in
    // every hex digit that follows and would swallow the C. Articles with nullopt have no text of
    // their own.
    contents.Articles = {
        {"Astronomy", "Sky Almanac", "https://sky.example.org/comets", "Comets of the year",
         Body({Line({Text("Three comets come close enough to see "), Text("without", false, true),
                     Text(" a telescope this year.")})})},
        {"Astronomy", "Field Notes", "", "Observing log, March", std::nullopt},
        {"Cooking", "Kitchen Journal", "https://kitchen.example.org/bread", "Sourdough bread",
         Body({Line({Text("Sourdough bread", true)}),
               Line({Text("A slow loaf with a crisp crust. You need:")}),
               Line({Text("500 g flour")}, ListKind::kBullet),
               Line({Text("350 g water")}, ListKind::kBullet),
               Line({Text("100 g starter and 10 g salt")}, ListKind::kBullet),
               Line({Text("Mix, rest for an hour, fold, and leave overnight in a cool place. "
                          "Bake at 240 \xc2\xb0"
                          "C for "),
                     Text("40 minutes", true), Text(".")})})},
        {"Cooking", "Kitchen Journal", "", "Tomato soup",
         Body({Line({Text("Tomato soup", true)}), Line({Text("For four bowls:")}),
               Grid({{"Ingredient", "Amount"},
                     {"Ripe tomatoes", "1 kg"},
                     {"Onion", "1"},
                     {"Vegetable stock", "500 ml"},
                     {"Basil", "a handful"}},
                    {2600, 4200}),
               Line({Text("Soften the onion, add the tomatoes and stock, simmer for 20 "
                          "minutes and blend.")})})},
        {"Travel", "Atlas", "https://atlas.example.org/islands", "Islands of the Aegean",
         std::nullopt},
        {"Travel", "Diary", "", "Rivers of Europe", std::nullopt},
    };
    return contents;
}

// Runs the event loop until `done` holds, or for ten seconds at most.
template <typename Condition>
void WaitFor(Condition done) {
    // The condition is tested before each round of events, so one that already holds returns at
    // once. Running out of time is not reported: the caller simply goes on.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Draws the widget into a picture and writes it under the given name. A failure is returned rather
// than ending the program, so that main can go on to the other pictures.
bool Save(QWidget& widget, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which is when Qt chooses its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    const QDir output(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    // Holds the document, settings, data and recovery copies, which keeps the run away from the
    // user's own. It is declared before the window and so is removed after the window is
    // destroyed.
    QTemporaryDir scratch;
    const std::string document = QDir(scratch.path()).filePath("Notes.qmr").toStdString();
    // Written before the window is built, because the arguments below name this file.
    qm::document::WriteDocumentContents(SampleDocument(), document);

    qm::app::TProgramEnvironment environment;
    environment.SettingsFile = QDir(scratch.path()).filePath("settings").toStdString();
    environment.DataHome = QDir(scratch.path()).filePath("data").toStdString();
    environment.ProgramPath = QCoreApplication::applicationFilePath().toStdString();
    environment.Arguments = {"quillmere", document};
    environment.RecoveryFolder = QDir(scratch.path()).filePath("recovery").toStdString();
    // Held by pointer so that the window can be destroyed and a second one built in the same run.
    auto window = std::make_unique<qm::app::TMainForm>(environment);
    window->show();
    QCoreApplication::processEvents();
    // This reference belongs to the first window and must not be used after window.reset() below.
    qm::app::TDocumentTreeView& tree = *window->TreeView;
    tree.expand(tree.Model().TopicIndex(0));
    tree.expand(tree.Model().TopicIndex(1));
    tree.setCurrentIndex(tree.Model().ArticleIndex(1, 0));
    QCoreApplication::processEvents();
    bool saved = Save(*window, output, "screenshot-main.png");
    tree.setCurrentIndex(tree.Model().ArticleIndex(1, 1));
    QCoreApplication::processEvents();
    // Save stands left of && so that it runs even after an earlier picture failed; the other way
    // round, one failure would skip the rest.
    saved = Save(*window, output, "screenshot-table.png") && saved;

    window->FindInAll1Click();
    window->FindPanel->Field->setText(QStringLiteral("the"));
    // The panel is brought up to date with the query before its first result, number 0, is shown.
    window->FindPanel->Refresh();
    window->FindPanel->ShowResult(0);
    QCoreApplication::processEvents();
    saved = Save(*window, output, "screenshot-find.png") && saved;
    window->FindDock->hide();

    {
        // The inner block destroys the dialog well before the window it was built on. It is opened
        // with show(), which returns at once and leaves this code free to take the picture.
        qm::app::TFormDest move(window.get(), window->Core(), window->History(), window->Settings(),
                                window->Prompts());
        move.DBListBox1->setCurrentRow(2);
        move.show();
        QCoreApplication::processEvents();
        saved = Save(move, output, "screenshot-move.png") && saved;
        move.close();
    }

    window->ButtonAboutClick();
    QCoreApplication::processEvents();
    saved = Save(*window->AboutBox(), output, "screenshot-about.png") && saved;
    window->AboutBox()->close();
    // The window back at its drawn size, which it outgrew beside the panel.
    window->resize(qm::app::TMainForm::kClientWidth, window->height());

    // Unsaved work, and another program rewriting the file meanwhile.
    window->History().AddTopic("Gardening");
    tree.setCurrentIndex(tree.Model().ArticleIndex(1, 0));
    // The last article is dropped, five instead of six, so that the file on disk really differs
    // from what the window loaded.
    qm::document::DocumentContents changed = SampleDocument();
    changed.Articles.pop_back();
    qm::document::WriteDocumentContents(changed, document);
    // The bar appears only once events have run, so the picture has to wait for it.
    WaitFor([&] { return window->OutsideChangeBar->isVisible(); });
    saved = Save(*window, output, "screenshot-outside-change.png") && saved;

    // The program ends with the work unsaved, as a crash ends it; the next
    // start offers the work back.
    window->SaveRecoveryCopy();
    // The copy must be finished before the window goes, since the second window is to find it in
    // the same recovery folder.
    window->WaitForRecoveryCopy();
    window.reset();
    QTimer prompt;
    // The recovery prompt is modal and holds up the constructor of the second window, so it has to
    // be answered from a timer that fires inside the prompt's own event loop.
    QObject::connect(&prompt, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until the box is on screen, each tick does nothing and the next one, 50 ms later, looks
        // again.
        if (!box || !box->isVisible())
            return;
        // Stopping the timer keeps the picture from being taken twice and also records that the
        // prompt was seen, which is tested after the window is built.
        prompt.stop();
        saved = Save(*box, output, "screenshot-recovery.png") && saved;
        // Pressing Restore closes the box and lets the constructor carry on. The button is found
        // by its caption, so a change of that text must be made here too.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("Restore"))
                button->click();
        }
    });
    prompt.start(50);
    // This start names no document; the settings, data and recovery folders stay the same as
    // before.
    environment.Arguments = {"quillmere"};
    window = std::make_unique<qm::app::TMainForm>(environment);
    // A timer still running means that the constructor returned without a message box having been
    // seen.
    if (prompt.isActive()) {
        std::fprintf(stderr, "screenshots: the recovery prompt did not appear\n");
        saved = false;
    }
    // Clears the mark of unsaved work before the window is destroyed at the end of main.
    window->Core().DocumentModified = false;
    // One failed picture or a missing prompt makes the exit code 1, though the other pictures are
    // still written.
    return saved ? 0 : 1;
}

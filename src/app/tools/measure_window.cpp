// Opens, saves and empties a document through the main window on the
// offscreen platform and reports how long each took, whether the progress dialog
// showed, and the longest time the window's event loop went without
// running (how long the window was unresponsive). Also times expanding
// the largest topic in the tree and scrolling it to its end, and the find
// panel from the last keystroke of a query to its results drawn.
//
//   quillmere_measure DOCUMENT.qmr SAVED.qmr
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/document_manager.h"
#include "app/document_tree_model.h"
#include "app/document_tree_view.h"
#include "app/find_panel.h"
#include "app/main_form.h"
#include "app/user_prompts.h"
#include "document/document_core.h"

namespace {

// Answers the save dialog with a fixed file, every question (whether to
// replace that file) with Yes and every choice with its first button.
class TFixedPrompts final : public qm::app::TUserPrompts {
public:
    explicit TFixedPrompts(QString saveAs) : saveAs_(std::move(saveAs)) {}

    QMessageBox::StandardButton Message(qm::app::TMessageKind, const QString& text,
                                        QMessageBox::StandardButtons) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return QMessageBox::Yes;
    }
    std::optional<int> Choose(qm::app::TMessageKind, const QString& text,
                              const QStringList&) override {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return 0;
    }
    std::optional<QString> InputText(const QString&, const QString&, const QString&, int) override {
        return std::nullopt;
    }
    std::optional<QFont> ChooseFont(const QFont&) override { return std::nullopt; }
    std::optional<QString> ChooseFileToOpen(const QString&, const QString&,
                                            const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseFileToSave(const QString&, const QString&, const QString&,
                                            const QString&) override {
        return saveAs_;
    }
    void OpenUrl(const QUrl&) override {}

private:
    QString saveAs_;
};

// Measures the longest stretch in which the event loop ran nothing.
class TStallMeter {
public:
    TStallMeter() {
        QObject::connect(&ticker_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
    }
    void Start() {
        longest_ = 0;
        clock_.start();
        ticker_.start(5);
    }
    qint64 Stop() {
        ticker_.stop();
        return std::max(longest_, clock_.elapsed());
    }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

struct Measure {
    qint64 Milliseconds = 0;
    qint64 LongestStall = 0;
    bool ProgressShown = false;
};

template <typename Command>
Measure Run(qm::app::TMainForm& window, Command&& command) {
    Measure measure;
    TStallMeter stalls;
    const QMetaObject::Connection shown =
        QObject::connect(&window.Manager(), &qm::app::TDocumentManager::progressShown,
                         [&] { measure.ProgressShown = true; });
    // The meter starts inside the loop, as the command's own loop runs.
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        stalls.Start();
        clock.start();
        command();
        measure.Milliseconds = clock.elapsed();
        measure.LongestStall = stalls.Stop();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QObject::disconnect(shown);
    return measure;
}

void Report(const char* what, const Measure& measure) {
    std::printf("%-6s %7lld ms   progress dialog %-3s   longest unresponsive stretch %lld ms\n",
                what, static_cast<long long>(measure.Milliseconds),
                measure.ProgressShown ? "yes" : "no", static_cast<long long>(measure.LongestStall));
}

// Each query typed but for its last character, then the last keystroke
// timed until the panel has searched, listed the results and drawn them.
void ReportFinds(qm::app::TMainForm& window) {
    window.FindInAll1Click();
    QCoreApplication::processEvents();
    qm::app::TFindPanel& panel = *window.FindPanel;
    for (const QString& query :
         {QStringLiteral("kilobyte"), QStringLiteral("Title 04242"),
          QStringLiteral("several words repeated"), QStringLiteral("xylophone")}) {
        panel.Field->setText(query.chopped(1));
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        panel.Field->setText(query);
        panel.repaint();
        const qint64 found = clock.elapsed();
        std::printf("find   \"%s\": %s, listed and drawn %lld ms (goal 100 ms)\n",
                    qPrintable(query), qPrintable(panel.Count->text()),
                    static_cast<long long>(found));
    }
    window.FindDock->hide();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillmere_measure DOCUMENT.qmr SAVED.qmr\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QTemporaryDir scratch;
    TFixedPrompts prompts(QString::fromLocal8Bit(argv[2]));
    qm::app::TProgramEnvironment environment;
    environment.Prompts = &prompts;
    environment.SettingsFile = QDir(scratch.path()).filePath("settings").toStdString();
    environment.DataHome = QDir(scratch.path()).filePath("data").toStdString();
    environment.ProgramPath = QCoreApplication::applicationFilePath().toStdString();
    environment.Arguments = {"quillmere"};
    qm::app::TMainForm window(environment);
    window.show();
    QCoreApplication::processEvents();

    const Measure open = Run(window, [&] { window.DisplayFile(argv[1]); });
    Report("open", open);
    const Measure save = Run(window, [&] { window.SaveAs1Click(); });
    Report("save", save);

    qm::app::TDocumentTreeView& tree = *window.TreeView;
    qm::app::TDocumentTreeModel& model = tree.Model();
    int largest = 0;
    for (int topic = 1; topic < model.rowCount(); ++topic) {
        if (model.rowCount(model.TopicIndex(topic)) > model.rowCount(model.TopicIndex(largest)))
            largest = topic;
    }
    QElapsedTimer clock;
    clock.start();
    tree.expand(model.TopicIndex(largest));
    tree.repaint();
    const qint64 expand = clock.restart();
    tree.verticalScrollBar()->setValue(tree.verticalScrollBar()->maximum());
    tree.repaint();
    const qint64 scroll = clock.elapsed();
    std::printf(
        "tree   %d topics; expanding one of %d articles %lld ms, scrolling to its end %lld ms\n",
        model.rowCount(), model.rowCount(model.TopicIndex(largest)), static_cast<long long>(expand),
        static_cast<long long>(scroll));
    ReportFinds(window);
    Report("new", Run(window, [&] { window.Database1Click(); }));
    window.Core().DocumentModified = false;
    return 0;
}

#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "document/document_contents.h"
#include "document/document_core.h"
#include "document/document_file.h"
#include "document/document_test_support.h"
#include "scripted_prompts.h"
#include "table/dataset.h"
#include "table/field.h"

// Readable test messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace qm::app::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Types `text` into the widget one key at a time, as a keyboard that has
// every character would (QTest's key clicks know only ASCII).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A main window started as the program starts it, with its settings and
// file-type registration in a folder of the test's own and its questions
// answered by TScriptedPrompts.
class MainFormFixture : public ::testing::Test {
protected:
    ~MainFormFixture() override {
        // What a test left unsaved is dropped without the question.
        if (form && form->isVisible()) {
            Core().DocumentModified = false;
            form->close();
        }
    }

    std::filesystem::path SettingsFile() const { return directory.File("config/settings"); }
    std::filesystem::path DataHome() const { return directory.File("data"); }
    // The XDG state folder, and the program's recovery folder within it.
    std::filesystem::path StateHome() const { return directory.File("state"); }
    std::filesystem::path RecoveryFolder() const { return StateHome() / "quillmere" / "recovery"; }
    std::string DocumentPath(const std::string& name) const {
        return directory.File(name).string();
    }

    TProgramEnvironment Environment(std::vector<std::string> arguments) {
        TProgramEnvironment environment;
        environment.Prompts = &prompts;
        environment.SettingsFile = SettingsFile();
        environment.DataHome = DataHome();
        environment.ProgramPath = "/opt/quillmere/bin/quillmere";
        environment.Arguments = std::move(arguments);
        environment.RefreshDesktop = [this](const std::filesystem::path&) { ++desktopRefreshes; };
        environment.RecoveryFolder = RecoveryFolder();
        return environment;
    }

    // Starts the window (arguments after the program name) and shows it.
    TMainForm& Start(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), "quillmere");
        form = std::make_unique<TMainForm>(Environment(std::move(arguments)));
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        Settle();
        return *form;
    }

    // Lets queued work (the tree following the tables) run.
    static void Settle() { QCoreApplication::processEvents(); }

    document::TDocumentCore& Core() { return form->Core(); }

    // Opens a document through the Open command, its dialog answered.
    void OpenDocument(const std::string& path) {
        prompts.OpenAnswers.push_back(QString::fromStdString(path));
        form->ButtonOpenClick();
        Settle();
    }

    // The values of one field over a table's records, in order.
    static std::vector<std::string> Column(table::TDataSet& table, const char* field) {
        std::vector<std::string> values;
        for (table.First(); !table.Eof(); table.Next())
            values.push_back(table.FieldByName(field).AsString());
        return values;
    }

    // Makes current the first record whose field holds `value`.
    static void GoTo(table::TDataSet& table, const char* field, const std::string& value) {
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.FieldByName(field).AsString() == value)
                return;
        }
        FAIL() << "no " << field << " " << value;
    }

    std::string WriteSample(const std::string& name, const document::DocumentContents& contents =
                                                         document::testing::SampleContents()) {
        const std::string path = DocumentPath(name);
        document::WriteDocumentContents(contents, path);
        return path;
    }

    document::testing::TempDirectory directory;
    TScriptedPrompts prompts;
    std::unique_ptr<TMainForm> form;
    int desktopRefreshes = 0;
};

}  // namespace qm::app::testing

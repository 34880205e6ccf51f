// The desktop program: the application object, then the main window until
// it closes.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_form.h"

namespace {

// Qt ends the process when no display can be reached; the user gets one
// line saying so instead of the toolkit's diagnostics.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg)
        return;
    std::fprintf(stderr, "quillmere: no display to show the window on (%s)\n",
                 qPrintable(message.section(QChar('\n'), 0, 0)));
    std::_Exit(2);
}

bool DisplayNamed() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    if (!DisplayNamed()) {
        std::fprintf(stderr,
                     "quillmere: no display found (DISPLAY and WAYLAND_DISPLAY are not set); "
                     "start it from a desktop session\n");
        return 2;
    }
    const QtMessageHandler previous = qInstallMessageHandler(NoDisplayHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));

    // The application object has taken out the options meant for Qt; the
    // rest are kept as the bytes they were given.
    const std::vector<std::string> arguments(argv, argv + argc);
    qm::app::TMainForm mainForm(qm::app::TProgramEnvironment::Default(arguments));
    mainForm.show();
    return QApplication::exec();
}

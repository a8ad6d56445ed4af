// Usage: larchwell-preferences-preview OUTPUT_DIR
//
// Writes preferences.png (the window filled from sample settings and a sample
// password) and preferences-alert.png (the warning after saving an insecure
// service URL). Uses an in-memory settings store and keyring only; the texts
// follow LANGUAGE as in the program. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include "BuildConfig.h"
#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "PreferencesWindowController.h"
#include "PreviewCommandLine.h"
#include "PreviewOutput.h"
#include "Settings.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const larchwell::preview::Request request = larchwell::preview::parseCommandLine(
        app, "Renders the preferences window, and its warning, to images.", "OUTPUT_DIR",
        "The folder the images are written to (made if need be).");
    if (!request.output)
        return request.exitCode;
    const auto directory = larchwell::preview::outputDirectory(*request.output);
    if (!directory)
        return 1;

    using namespace larchwell;
    auto defaults = std::make_shared<testing::FakeUserDefaults>();
    defaults->values = {{"serverURL", "https://quota.example.org"},
                        {"shareHost", "files.example.org"},
                        {"username", "jdoe"}};
    Settings::useStore(defaults);
    Settings::registerDefaults();
    auto keyring = std::make_shared<testing::FakeSecureItemStore>();
    keyring->addGenericPassword({std::string(applicationIdentifier()), "jdoe"}, "sample");

    PreferencesWindowController controller([] {}, keyring);
    controller.showWindow();
    QWidget* window = controller.window();
    QApplication::processEvents();
    if (!preview::writeImage(*window, *directory, QStringLiteral("preferences.png")))
        return 1;

    window->findChild<QLineEdit*>(QStringLiteral("urlField"))
        ->setText(QStringLiteral("http://quota.example.org"));
    window->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    QApplication::processEvents();
    auto* alert = window->findChild<QMessageBox*>();
    if (!alert || !preview::writeImage(*alert, *directory, QStringLiteral("preferences-alert.png")))
        return 1;
    return 0;
}

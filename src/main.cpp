#include "core/SupportedFileTypes.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"
#include "shell/WindowMain.h"

#include <QTimer>

namespace {

// The late start-up step: once the application runs, the one main window is made and shown.
// It deletes itself when closed; closing the last window quits the application.
void MakeDefaultView()
{
    auto *window = new WindowMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace

int main(int argc, char *argv[])
{
    // The file-type set exists before the application object and any window.
    SupportedFileTypes::Initialize();
    App app(argc, argv);
    app.setMenuBar1(MenuBar1::Instance());
    QTimer::singleShot(0, &app, &MakeDefaultView);
    return app.exec();
}

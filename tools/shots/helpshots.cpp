// Pictures of help pages in the help window and of the about box (not a test).
//
//   helpshots --dir <any folder> --out <pictures folder>   (under xvfb-run -a without a display)

#include "aboutform.h"
#include "helpviewer.h"
#include "helpwindow.h"
#include "russianui.h"
#include "shotutil.h"

#include <QTemporaryDir>
#include <QTest>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    SetupRussianUi();
    const QString out = ParseShotArguments(app);
    // The help collection file lives in this temporary folder, which is removed when main returns.
    QTemporaryDir cache;
    THelpViewer viewer(QStringLiteral(VELTIKA_HELP_FILE), cache.filePath(QStringLiteral("shots.qhc")));
    if (!viewer.engineReady()) {
        std::fprintf(stderr, "the help file %s cannot be read\n", VELTIKA_HELP_FILE);
        return 1;
    }
    // Pairs of help context and picture name. Every page is shown in turn in the viewer's window.
    const QList<QPair<int, QString>> pages = {{1220, QStringLiteral("help-journal")},
                                              {1200, QStringLiteral("help-templates")},
                                              {1150, QStringLiteral("help-vocab-types")},
                                              {1250, QStringLiteral("help-card-register")},
                                              {1300, QStringLiteral("help-reports")},
                                              {1120, QStringLiteral("help-users")}};
    for (const auto &[context, name] : pages) {
        viewer.showContext(nullptr, context);
        THelpWindow *window = viewer.window();
        window->resize(1000, 720);
        // Waits with the event loop running, so the page loads and the resize takes effect before
        // the grab.
        QTest::qWait(300);
        SaveShot(*window, out, name);
    }
    // The help windows are closed before the about box is opened and saved.
    viewer.closeAll();
    TAboutForm about;
    about.show();
    QTest::qWait(200);
    SaveShot(about, out, QStringLiteral("about"));
    return 0;
}

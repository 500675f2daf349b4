// Tecora: the service-information viewer. Until the application shell is in place the program
// opens its frame and says what it found of the data.
#include "fw/msgbox.h"
#include "fw/resmodule.h"
#include "plat/beep.h"
#include "plat/check.h"
#include "plat/qt/cp1252.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    plat::setBeepHandler([] { QApplication::beep(); });
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Tecora 2.2"));
    frame.setWindowIcon(fw::ResourceModule::application().icon(1001));
    const char* discs = std::getenv("KORDATA_DISCS");
    QString text = discs && *discs
                       ? QStringLiteral("Data set: %1").arg(QString::fromLocal8Bit(discs))
                       : plat::toQt(fw::loadString(5218));
    auto* label = new QLabel(text, &frame);
    label->setAlignment(Qt::AlignCenter);
    frame.setCentralWidget(label);
    frame.resize(800, 600);
    frame.show();
    fw::setMainWindow(&frame);
    return app.exec();
}

// Draws the program's icon into DIR/<size>/tessora.png for every size given, for the
// icon theme of the installed tree.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "platform/AppInfo.h"

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tessora_icon_png DIR SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString sizeFolder = QDir(folder).filePath(QString::number(size));
        if (size <= 0 || !QDir().mkpath(sizeFolder) ||
            !ProgramIconImage(size).save(
                QDir(sizeFolder).filePath(QStringLiteral("tessora.png")))) {
            std::fprintf(stderr, "tessora_icon_png: cannot write size %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}

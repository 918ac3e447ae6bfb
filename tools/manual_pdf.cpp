// Turns the user manual, kept as Markdown text, into "Руководство пользователя.pdf"
// with Qt's own PDF writer. Run by the build: manual_pdf <input.md> <output.pdf>.

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

#include "platform/FileWrite.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: manual_pdf <input.md> <output.pdf>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString text = QString::fromUtf8(in.readAll());

    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(11);
    doc.setDefaultFont(font);
    doc.setMarkdown(text);

    // Written beside its place and renamed over it only when whole, so a broken or killed
    // build never leaves half a manual, nor loses the one built before.
    const QString out = QString::fromLocal8Bit(argv[2]);
    RemoveDeadTemporariesIn(QFileInfo(out).absolutePath());
    const QString part = CreateTemporaryBeside(out);
    if (part.isEmpty()) {
        std::fprintf(stderr, "cannot write beside %s\n", argv[2]);
        return 1;
    }
    {
        QPdfWriter writer(part);
        writer.setTitle(QStringLiteral("Тессора. Руководство пользователя"));
        writer.setCreator(QStringLiteral("Тессора"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        doc.print(&writer);
    }
    if (!PdfFileWhole(part) || ReplaceFileWith(part, out) != 0) {
        QFile::remove(part);
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

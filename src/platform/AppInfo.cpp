#include "platform/AppInfo.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

QString VersionText() {
    return QStringLiteral("Версия ") + QString::number(kAppMajor) + QLatin1Char('.') +
           QString::number(kAppMinor) + QLatin1Char('.') + QString::number(kAppRevision);
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(31, 78, 140));
        p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.18, size * 0.18);
        QFont font;
        font.setBold(true);
        font.setPixelSize(int(size * 0.72));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Т"));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString ProductName() { return QStringLiteral("Тессора"); }

QString CompanyName() { return QStringLiteral("Группа разработки «Тессора»"); }

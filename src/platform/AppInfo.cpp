#include "platform/AppInfo.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

QString VersionNumberText() {
    return QString::number(kAppMajor) + QLatin1Char('.') + QString::number(kAppMinor) +
           QLatin1Char('.') + QString::number(kAppRevision);
}

QString VersionText() { return QStringLiteral("Версия ") + VersionNumberText(); }

QImage ProgramIconImage(int size) {
    // The same drawing as resources/desktop/tessora.svg, on a 256-unit square: a blue
    // rounded square with a white "Т" of two bars, legible down to 16 pixels.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(0, 0, 256, 256), 46, 46);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(52, 52, 152, 40));
    p.drawRect(QRectF(108, 52, 40, 152));
    p.end();
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : kProgramIconSizes)
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

QString ProductName() { return QStringLiteral("Тессора"); }

QString CompanyName() { return QStringLiteral("Группа разработки «Тессора»"); }

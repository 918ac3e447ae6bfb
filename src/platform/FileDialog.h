#pragma once
// The file dialogs in Russian. Where the desktop offers its own dialog, that one is
// used and speaks the desktop's language. Qt's own dialog takes most of its texts from
// Qt's Russian catalogue, but writes file sizes ("KiB"), kinds ("Folder") and dates
// ("24 Jan") in English whatever catalogue is loaded; a thin layer over its file list
// writes these in Russian.

#include <QDateTime>
#include <QString>

class QFileDialog;
class QFileInfo;
class QWidget;

// "0 байт", "512 байт", "4,9 КБ", "12,3 МБ", "1,5 ГБ" (1 КБ = 1024 байта).
QString RussianFileSize(qint64 bytes);
// "Папка" for a folder, "Файл PDF" for a file with that suffix, "Файл" without one.
QString RussianFileKind(const QFileInfo& info);
// "24.01.2023 11:13".
QString RussianFileTime(const QDateTime& time);

// Gives Qt's own dialog the Russian sizes, kinds and dates, and widens it for them as
// far as the screen allows; a desktop dialog is left as it is.
void RussifyFileDialog(QFileDialog* dialog);

// Places Qt's own dialog from the size it has, each time it is shown and each time its
// size changes (its file list widens it, or the window system gives it its size only
// after it is shown): over the middle of the window it belongs to (or where it stands,
// without one), whole on the screen; a move the window system makes after it is shown,
// partly off the screen, is undone. Once the user moves it or works in it, it stays
// where it is and is only kept whole on the screen.
void KeepFileDialogPlaced(QWidget* dialog);

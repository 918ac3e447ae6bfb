#pragma once
// The directory import dialog "Импорт данных": its Load asks for the file and loads
// its rows into the list before the dialog is shown; "Проверка" removes the rows an
// import would reject, "OK" stores the good rows and closes the dialog.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "import/ImportConfig.h"
#include "import/ImportWindows.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class frmImport : public QDialog {
    Q_OBJECT

public:
    explicit frmImport(QWidget* parent = nullptr);

    // Everything up to the display of the loaded rows. False: the import ends here and
    // the dialog is not shown.
    bool Form_Load();
    void CheckIt_Click();
    void OKButton_Click();
    void CancelButton_Click();
    void Спр_ColumnClick(int header);

    // The rows in the list, in list order, one text per configured column.
    QList<QStringList> ListRows() const;

    DirectoryKind ImportKind = kKindNagr;
    ImportKindConfig Config;
    QString FileName;
    int FileType = 0;
    int SortColumn = 0;
    bool SortDescending = false;

    QTreeWidget* Спр = nullptr;
    QLabel* Label1[1] = {};
    QPushButton* CheckIt = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* Комманда2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool chooseFile();
    // Column widths from the list's width and each column's divisor.
    void fitColumns();
    void fillList(const QList<QStringList>& rows);
    void removeMarkedRows();
};

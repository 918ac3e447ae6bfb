#pragma once
// "Вывод документов": the choice of the documents to print for a group, a month and
// year, a subject and the study period. It stays beside the main window without
// being modal; Esc on the lists and the main boxes only hides it, so an opener shows
// it again as it was. Print builds the requests afresh from what it shows.

#include <QDialog>
#include <QList>
#include <optional>

#include "reports/DocumentChoice.h"
#include "reports/Documents.h"

class Database;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class frmHPrint : public QDialog {
    Q_OBJECT
public:
    // Runs the opening steps: lists filled, the last Print's choice restored.
    explicit frmHPrint(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;     // "Группа:"
    QComboBox* Cm2 = nullptr;     // groups, the key as data
    QGroupBox* Frame1 = nullptr;  // "Текущая"
    QComboBox* Cm1 = nullptr;     // months, 0..11 as data
    QLineEdit* Text1 = nullptr;   // year
    QSpinBox* UD1 = nullptr;      // year up-down, 1999..2050
    QLabel* Label2 = nullptr;     // "Предмет:"
    QComboBox* Combo1 = nullptr;  // "Все предметы" (-1), then the subjects
    QCheckBox* Ch1 = nullptr;
    QCheckBox* Ck1 = nullptr;
    QCheckBox* Ch2 = nullptr;
    QCheckBox* Ch6 = nullptr;
    QCheckBox* Check1 = nullptr;
    QGroupBox* Frame2 = nullptr;  // "Периодическая"
    QCheckBox* Ch3 = nullptr;
    QDateEdit* Text2 = nullptr;  // the study period, not to be changed here
    QDateEdit* Text3 = nullptr;
    QGroupBox* Frame3 = nullptr;  // "Сводная"
    QCheckBox* Ch4 = nullptr;
    QPushButton* Command1 = nullptr;  // "Печать", the default button
    QPushButton* Command2 = nullptr;  // "Отмена"

    QCheckBox* box(DocumentBox which) const;
    DocumentBoxes boxes() const;
    // What the dialog shows now, as Print takes it.
    DocumentChoice choice() const;

    void Command1_Click();
    // Closes the dialog: its choices are gone, the next opening restores the stored ones.
    void Unload();
    bool isUnloaded() const { return unloaded_; }
    // Whether its lists were filled from the database open now.
    bool ofCurrentDatabase() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void fitToScreen();
    void boxChanged(DocumentBox which, bool ticked);
    void Text1_Change();
    void UD1_Change();
    void storeSettings();

    const Database* database_ = nullptr;  // the database its lists come from
    QString databasePath_;
    bool placed_ = false;
    bool unloaded_ = false;
};

// Shows the documents dialog: the loaded one (perhaps hidden) as it was, or a new one;
// then ticks the box of the opener's document, besides those already ticked.
frmHPrint* ShowDocumentsDialog(std::optional<DocumentBox> preset = std::nullopt);
// The loaded dialog, shown or hidden; nullptr when none is loaded. A dialog hidden
// while another database was opened is closed: its lists belong to the old one.
frmHPrint* FindDocumentsDialog();

// Produces the documents asked for, in order. The report cards first go through the
// choice of students; cancelling it ends the run, nothing more is produced.
void PrintJournals(const QList<DocumentRequest>& requests);

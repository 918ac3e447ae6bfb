/*
 * The directory import dialog. Form_Load turns away kinds that cannot be imported, builds the
 * column configuration, asks for a file and loads its rows into the list. The list's first column
 * carries only the reject mark, and the configured columns follow it, so configured column k is
 * list column k+1. "Проверка" marks the rejected and duplicate rows and then removes them, and
 * "OK" imports the chosen rows and accepts the dialog. A std::bad_alloc raised while loading,
 * checking or importing is caught and reported rather than leaving the dialog.
 */
#include "import/frmImport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <new>

#include "db/SharedState.h"
#include "import/ImportCheck.h"
#include "import/ImportLoaders.h"
#include "import/ImportMemory.h"
#include "platform/Controls.h"
#include "platform/Folders.h"
#include "platform/Help.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

namespace {

// Settings section that holds the chosen file and the file-type filter between runs.
const QString kUser = QStringLiteral("User");
// Written into column 0 of each row the check refuses; removeMarkedRows deletes every row whose
// column 0 equals it, while fillList leaves that column empty.
const QString kRejectMark = QStringLiteral("удалить");

// Names the rows refused for a control or direction character, the first ten of them.
void showUnsafeTexts(const QStringList& texts) {
    // Nothing is shown when no row was refused.
    if (texts.isEmpty()) return;
    QStringList shown = texts.mid(0, 10);
    // With 13 texts, the first ten are listed and one more line says 3 are left.
    if (texts.size() > 10) shown << QStringLiteral("Еще таких текстов: %1.").arg(texts.size() - 10);
    MsgBox(shown.join(QLatin1Char('\n')), vbExclamation);
}

}  // namespace

frmImport::frmImport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Импорт данных"));
    resize(900, 560);

    Спр = new QTreeWidget(this);
    Спр->setObjectName(QStringLiteral("Спр"));
    Спр->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Спр->setSelectionBehavior(QAbstractItemView::SelectRows);
    Спр->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Спр->setUniformRowHeights(true);
    // Grid lines between the cells, as the list has always had them.
    ShowListGridLines(Спр);
    connect(Спр->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Спр_ColumnClick(ListHeaderNumber(section)); });

    Label1[0] = new QLabel(this);
    Label1[0]->setObjectName(QStringLiteral("Label1"));
    Label1[0]->setProperty(kIndexProperty, 0);
    Label1[0]->setWordWrap(true);

    CheckIt = MakeDialogButton(this, QStringLiteral("Проверка"), QStringLiteral("CheckIt"), false);
    OKButton = MakeDialogButton(this, QStringLiteral("OK"), QStringLiteral("OKButton"), true);
    CancelButton =
        MakeDialogButton(this, QStringLiteral("Отмена"), QStringLiteral("CancelButton"), false);
    Комманда2 =
        MakeDialogButton(this, QStringLiteral("Помощь"), QStringLiteral("Комманда2"), false);
    connect(CheckIt, &QPushButton::clicked, this, [this] { CheckIt_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    WireHelp(this, Комманда2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1[0], 1);
    buttons->addWidget(CheckIt);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(Комманда2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Спр, 1);
    layout->addLayout(buttons);
}

// The stored filter is a file-type number, turned into a 1-based position in
// ImportFileTypeNumbers: with numbers {3,5,7} and 5 stored, the choice is 2. An unknown number
// gives indexOf -1, then 0, which is raised to 1.
bool frmImport::chooseFile() {
    const QList<int> numbers = ImportFileTypeNumbers();
    const int stored = GetSetting(kUser, QStringLiteral("frmImpFltr"), QStringLiteral("1")).toInt();
    int choice = int(numbers.indexOf(stored)) + 1;
    if (choice < 1) choice = 1;
    const QString start = GetSetting(kUser, QStringLiteral("frmImpFile"), ProgramFolder());
    const QString path =
        GetOpenFileNameOfType(QStringLiteral("Импорт"), start, ImportFileTypeCaptions(), &choice);
    // A null path only sets the status; a blank name also gets a message box.
    if (path.isNull()) {
        ShowStatus(QStringLiteral("Файл не был открыт."));
        return false;
    }
    if (path.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("Не было выбрано имя файла."), vbExclamation);
        ShowStatus(QStringLiteral("Файл не был открыт."));
        return false;
    }
    FileName = path;
    // The chosen position maps back to a type number, and kFileSpreadsheet is used when it falls
    // outside the list.
    FileType = numbers.value(choice - 1, kFileSpreadsheet);
    // Both settings are saved only once a usable name was chosen.
    SaveSetting(kUser, QStringLiteral("frmImpFile"), path);
    SaveSetting(kUser, QStringLiteral("frmImpFltr"), QString::number(FileType));
    return true;
}

bool frmImport::Form_Load() {
    ShowStatus(QStringLiteral("Начат импорт данных."));
    ImportKind = gSprKind;
    switch (ImportRefusalOf(ImportKind)) {
        case ImportRefusal::TimetableProjects:
            MsgBox(kImportRefusedProjects, vbExclamation);
            ShowStatus(QStringLiteral("Импорт не был выполнен."));
            return false;
        case ImportRefusal::NotProvided:
            MsgBox(kImportNotProvided, vbExclamation);
            ShowStatus(QStringLiteral("Импорт не был выполнен."));
            return false;
        case ImportRefusal::None:
            break;
    }
    Config = MakeImportConfig(ImportKind, gSchoolMode, gDatabase.get());
    if (!Config.readError.ok()) {
        MsgBox(kUnexpectedError + QString::number(Config.readError.number) + QLatin1Char(' ') +
                   Config.readError.description,
               vbCritical);
        ShowStatus(QStringLiteral("Импорт не был выполнен."));
        return false;
    }
    if (!chooseFile()) return false;
    ShowStatus(QStringLiteral("Идет предварительная загрузка данных."));

    // The leading "Сортировка" column, aligned 0, is the one that holds the reject mark.
    QVariantList captions{QStringLiteral("Сортировка")};
    QVariantList alignments{0};
    for (const ImportColumnRule& c : std::as_const(Config.columns)) {
        captions << c.Caption;
        alignments << c.Alignment;
    }
    SetupListViewColumns(Спр, captions, alignments);
    // Widths are fitted here and again in showEvent, once the dialog has its shown size.
    fitColumns();

    ImportLoadResult loaded;
    try {
        // A std::bad_alloc from the loader or from fillList (which frees its own items first)
        // lands in the handler below.
        loaded = LoadImportFile(Config, FileType, FileName, gSprGroupName);
        if (!loaded.closeDialog) fillList(loaded.rows);
    } catch (const std::bad_alloc&) {
        // What was read and listed is let go before the user is told.
        loaded = ImportLoadResult();
        Спр->clear();
        MsgBox(kImportOutOfMemory, vbExclamation);
        ShowStatus(QStringLiteral("Импорт не был выполнен."));
        return false;
    }
    if (!loaded.message.isEmpty()) MsgBox(loaded.message, loaded.style);
    // A loader that refused the file (its message shown) leaves the import undone, whether
    // the dialog closes or shows the rows read before the loader stopped.
    const bool refused = loaded.closeDialog || !loaded.message.isEmpty();
    if (loaded.closeDialog) {
        ShowStatus(QStringLiteral("Импорт не был выполнен."));
        return false;
    }
    Label1[0]->setText(QStringLiteral("Строк: %1. Требуется проверка качества данных. Нажмите "
                                      "кнопку \"Проверка\".")
                           .arg(Спр->topLevelItemCount()));
    // Rows shown after a loader's message still report the import as not done.
    ShowStatus(refused ? QStringLiteral("Импорт не был выполнен.")
                       : QStringLiteral("Данные загружены в окно диалога."));
    return true;
}

// The 0 divisor stands for the mark column; no column gets a minimum width.
void frmImport::fitColumns() {
    QVariantList divisors{0};
    QVariantList minimums{0};
    for (const ImportColumnRule& c : std::as_const(Config.columns)) {
        divisors << c.WidthDivisor;
        minimums << 0;
    }
    // Activated first so the list's width is current when the widths are computed from it.
    layout()->activate();
    FitListViewColumns(Спр, divisors, minimums);
}

void frmImport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Columns are empty until Form_Load has built Config, so an earlier show fits nothing.
    if (!Config.columns.isEmpty()) fitColumns();
}

// Items are collected first and handed to the list in one call. On std::bad_alloc the items the
// list does not yet own are deleted and updates are re-enabled before rethrowing, which leaves the
// list cleared.
void frmImport::fillList(const QList<QStringList>& rows) {
    Спр->setUpdatesEnabled(false);
    Спр->clear();
    QList<QTreeWidgetItem*> items;
    const int columns = int(Config.columns.size());
    try {
        MakeRoomForList(rows.size(), columns + 1);
        items.reserve(rows.size());
        for (const QStringList& row : rows) {
            ImportAllocates(ImportStage::Lists);
            QStringList texts;
            texts.reserve(columns + 1);
            texts << QString();
            // value(k) gives an empty text for a row shorter than the column count; cells beyond
            // it are dropped.
            for (int k = 0; k < columns; ++k) texts << row.value(k);
            auto* item = new QTreeWidgetItem(texts);
            items << item;
            // Alignment 2 centres the cell; k+1 skips the mark column.
            for (int k = 0; k < columns; ++k)
                if (Config.columns.at(k).Alignment == 2)
                    item->setTextAlignment(k + 1, Qt::AlignCenter);
        }
    } catch (const std::bad_alloc&) {
        qDeleteAll(items);
        Спр->setUpdatesEnabled(true);
        throw;
    }
    Спр->addTopLevelItems(items);
    Спр->setUpdatesEnabled(true);
}

// Column 0 is left out, so each row's texts line up with Config.columns.
QList<QStringList> frmImport::ListRows() const {
    QList<QStringList> rows;
    const int n = Спр->topLevelItemCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem* item = Спр->topLevelItem(i);
        QStringList row;
        for (int k = 0; k < Config.columns.size(); ++k) row << item->text(k + 1);
        rows << row;
    }
    return rows;
}

void frmImport::removeMarkedRows() {
    Спр->setUpdatesEnabled(false);
    // Walked from the end so that taking an item never shifts an index still to be visited.
    for (int i = Спр->topLevelItemCount() - 1; i >= 0; --i)
        if (Спр->topLevelItem(i)->text(0) == kRejectMark) delete Спр->takeTopLevelItem(i);
    Спр->setUpdatesEnabled(true);
}

void frmImport::CheckIt_Click() {
    ShowStatus(QStringLiteral("Идет проверка данных."));
    ImportRunResult result;
    try {
        const QList<QStringList> rows = ListRows();
        QList<int> all;
        all.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i) all << i;
        result = CheckOrImportRows(gDatabase.get(), Config, rows, all, true);
    } catch (const std::bad_alloc&) {
        MsgBox(kImportOutOfMemory, vbExclamation);
        return;
    }
    if (result.failed) {
        MsgBox(kUnexpectedError + QString::number(result.error.number) + QLatin1Char(' ') +
                   result.error.description,
               vbCritical);
        return;
    }
    // All marks are set before any row is removed, so the indices stay valid while marking.
    for (int i = 0; i < result.good.size(); ++i)
        if (!result.good.at(i)) Спр->topLevelItem(i)->setText(0, kRejectMark);
    for (int i : result.duplicates) Спр->topLevelItem(i)->setText(0, kRejectMark);
    removeMarkedRows();
    Label1[0]->setText(QStringLiteral("Строк к добавлению: ") + QString::number(result.count));
    showUnsafeTexts(result.unsafeTexts);
    ShowStatus(QStringLiteral("Проверка завершена."));
    Спр->setFocus();
}

void frmImport::OKButton_Click() {
    ShowStatus(QStringLiteral("Идет импорт данных."));
    ImportRunResult result;
    try {
        const QList<QStringList> rows = ListRows();
        // Two or more selected rows import only those; otherwise every row.
        QList<int> which;
        int selected = 0;
        // Counting stops at two. One selected row still imports every row; three selected rows
        // import just those three.
        for (int i = 0; i < rows.size() && selected < 2; ++i)
            if (Спр->topLevelItem(i)->isSelected()) ++selected;
        for (int i = 0; i < rows.size(); ++i)
            if (selected < 2 || Спр->topLevelItem(i)->isSelected()) which << i;
        // The transaction of the rows written so far is rolled back as the failure
        // leaves the import.
        result = CheckOrImportRows(gDatabase.get(), Config, rows, which, false);
    } catch (const std::bad_alloc&) {
        MsgBox(kImportOutOfMemory, vbExclamation);
        ShowStatus(QStringLiteral("Импорт не был выполнен."));
        return;
    }
    if (result.failed) {
        MsgBox(kUnexpectedError + QString::number(result.error.number) + QLatin1Char(' ') +
                   result.error.description,
               vbCritical);
        ShowStatus(QStringLiteral("Импорт не был выполнен."));
        return;
    }
    // The dialog is accepted first, then the refused texts and the count are shown.
    accept();
    showUnsafeTexts(result.unsafeTexts);
    MsgBox(
        QStringLiteral("Импортировано строк: ") + QString::number(result.count) + QLatin1Char('.'),
        vbInformation);
    ShowStatus(QStringLiteral("Импорт завершен."));
}

void frmImport::CancelButton_Click() { reject(); }

// Headers below 2 do nothing. Clicking the same header again flips the direction, while a new
// header keeps the current direction. Header n sorts configured column n-2.
void frmImport::Спр_ColumnClick(int header) {
    if (header < 2) return;
    if (header == SortColumn) SortDescending = !SortDescending;
    // SortColumn is recorded before the range check, so a header past the configured columns still
    // counts for the next click's toggle.
    SortColumn = header;
    const int column = header - 2;
    if (column >= Config.columns.size()) return;
    SortListViewByColumn(Спр, header, SortDescending, Config.columns.at(column).SortKind);
}

// The dialog is deleted whether Form_Load refused or the modal run ended.
void RunImportDialog(QWidget* parent) {
    auto* dialog = new frmImport(parent);
    if (dialog->Form_Load()) RunModal(dialog);
    delete dialog;
}

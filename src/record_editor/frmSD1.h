#pragma once
// The record card: one modal window in which a row of any directory is created,
// copied or changed. It has no layout of its own: load() builds one caption and one
// input control per field of the kind's description (CardFields.h), fills them from
// the row or with defaults, and Ok_Click checks and writes them back.
//
// The card opens the row of a CardRequest; its CardResult tells whether the save ran to
// its end and, after a save of a new row or a copy, the new key.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <memory>

#include "db/DirectoryKind.h"
#include "record_editor/CardFields.h"
#include "record_editor/CardSave.h"
#include "record_editor/RecordCard.h"

class Database;
class DateBox;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QToolBar;
class Recordset;

class frmSD1 : public QDialog, public CardContext {
    Q_OBJECT
public:
    explicit frmSD1(QWidget* parent = nullptr);
    ~frmSD1() override;

    // Builds and fills the card. False when it must not be shown: the row is not
    // found (after its message), the kind has no fields, or the request lacks the
    // directory window's filter a new row takes its defaults from.
    bool load(const CardRequest& request);
    // What the card did: not saved until a save has run to its end.
    CardResult cardResult() const { return result_; }

    // Card state.
    bool CardLoading = true;
    bool CardModified = false;
    bool CardReadOnly = false;
    DirectoryKind CardKind = kKindNagr;
    QString CardRecordName;
    QStringList FieldCaptions;  // as shown, in the current wording
    QString CardTitle;          // singular title, in the current wording
    int QuoteSelStart = 0;
    int QuoteSelLength = 0;
    // The quote picker's position last chosen in any card of this run, offered first
    // the next time it opens (0 at start).
    static int LastQuoteRow;

    // The number of the first field with this caption (case aside); 0 when none.
    int FieldIndexByCaption(const QString& caption) const;
    // The input control of a field (the caption of a heading); nullptr when none.
    QWidget* Элемент(int index) const;

    // Commands.
    void Ok_Click();
    void MarkCardModified();
    void PasteIntoField();
    void CopyFromField();
    void InsertQuotes();
    void InsertTextAtCursor(const QString& text);

    // CardContext
    DirectoryKind cardKind() const override { return CardKind; }
    bool isNewRow() const override;
    bool isCopy() const override;
    bool isEdit() const override;
    qint64 rowId() const override;
    bool readOnly() const override { return CardReadOnly; }
    int fieldNamed(const QString& name) const override;
    QString caption(int field) const override;
    QString text(int field) const override;
    void setText(int field, const QString& text) override;
    int listIndex(int field) const override;
    QVariant listKey(int field) const override;
    QString listItemText(int field) const override;
    int listCount(int field) const override;
    void loadListIndex(int field, int position) override;
    int listIndexOfKey(int field, const QVariant& key) const override;
    QDate date(int field) const override;
    void loadDate(int field, const QDate& date) override;
    bool checked(int field) const override;
    bool fieldChanged(int field) const override;
    void setFieldEnabled(int field, bool enabled) override;
    void focusField(int field) override;
    void setRecordName(const QString& name) override;
    const CardFilter* directoryFilter() const override;
    void showLessonTimesFrame() override;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool openRow();
    bool beginRowEdit();
    void releaseRowEdit(bool commit);
    void buildField(int i, const CardFieldPlace& place);
    void buildLessonTimesFrame();
    void loadValue(int i);
    void placeWindow(const CardLayout& layout);
    int controlWidthFor(QWidget* control, const QString& text) const;
    int widenForValues(int frameRight);
    QString valueText(int field) const;
    QVariant valueToWrite(int field) const;
    // What the fields hold, for the widget-free checks and store of the save.
    QList<CardEntry> entries() const;
    bool checkFields(const QList<CardEntry>& entries);
    void writeRow(const QList<CardEntry>& entries);
    void storeFailed(int number, const QString& description);
    int fieldOf(const QObject* object) const;
    int focusedField() const;
    bool handleKey(QObject* watched, class QKeyEvent* key);
    void checkNumberOnLeave(int field);
    // A date box left with text that is no date: the date message, back into the box.
    bool checkDateOnLeave(int field);
    void textChanged(int field);
    void listClicked(int field);
    // The list is left: the item its text names becomes the chosen one (ListItemNamed).
    void leaveList(int field);
    void checkClicked(int field);
    void pickerChanged(int field);
    void toolbarCommand(const QString& key);
    void openUserManual();
    void replaceSelection(int field, const QString& text, int start, int length);

    const CardKindDef* def_ = nullptr;
    qint64 rowId_ = 0;  // the key handed in; 0 for a new row
    CardResult result_;
    bool copy_ = false;
    std::optional<CardFilter> filter_;  // the directory window's, from the request
    QList<CardField> fields_;
    std::unique_ptr<Recordset> CardRecordset;
    Database* editDb_ = nullptr;  // the database whose write lock the edit holds
    bool closing_ = false;
    bool saving_ = false;

    QToolBar* Toolbar1 = nullptr;
    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QMap<int, QLineEdit*> Text1;
    QMap<int, QComboBox*> Cm1;
    QMap<int, QCheckBox*> Ch1;
    QMap<int, DateBox*> DT1;          // date fields
    QMap<int, QDateTimeEdit*> Time1;  // time fields (named "DT1(i)" as well)
    QMap<int, QLabel*> Label1;
    QLineEdit* Text2_0 = nullptr;       // lesson number
    QPlainTextEdit* Text2_1 = nullptr;  // lesson times
    QScrollBar* UpDown1 = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Комманда2 = nullptr;
    QHash<const QObject*, int> controlField_;
    QHash<int, int> textLimit_;  // the most characters a text field takes from the user
};
